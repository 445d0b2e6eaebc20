#pragma once

#include "core/browser/TrustedCertificates.h"

#include <gtk/gtk.h>

#include <vector>

namespace corvala::ui {

// The hosted form's "Trusted Certificates" section: a row for each
// certificate the user trusts (its host and fingerprint) with a Remove
// button, named "Remove" and described by the host. The form removes through
// its model; the section shows the certificates the model keeps and hides
// itself while there are none.
class TrustedCertificatesSection {
public:
    struct Row {
        TrustedCertificate certificate;
        GtkWidget* row;
        GtkWidget* remove;
    };

    explicit TrustedCertificatesSection(const std::vector<TrustedCertificate>& certificates);

    GtkWidget* widget() const { return m_section; }
    const std::vector<Row>& rows() const { return m_rows; }
    void show(const std::vector<TrustedCertificate>& kept);

private:
    GtkWidget* m_section = nullptr;
    std::vector<Row> m_rows;
};

} // namespace corvala::ui
