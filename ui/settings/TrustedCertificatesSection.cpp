/*
 * Builds one row per certificate in the constructor and from then on only changes which rows are
 * visible. The Remove buttons get no click handler here; rows() hands them out together with their
 * certificates. After a removal, show() takes the remaining list and matches it against the
 * certificate stored in each row.
 */
#include "ui/settings/TrustedCertificatesSection.h"

#include "core/base/Translation.h"
#include "ui/settings/FormParts.h"

#include <handy.h>

#include <algorithm>
#include <string>

namespace corvala::ui {

TrustedCertificatesSection::TrustedCertificatesSection(const std::vector<TrustedCertificate>& certificates)
{
    m_section = FormParts::section(tr("Trusted Certificates").c_str());
    gtk_widget_set_name(m_section, "trusted-certificates");
    for (const auto& entry : certificates) {
        GtkWidget* remove = gtk_button_new_with_label(tr("Remove").c_str());
        gtk_widget_set_name(remove, "remove-certificate");
        GtkWidget* row = FormParts::addRow(m_section, entry.host.c_str(), remove);
        hdy_action_row_set_subtitle(HDY_ACTION_ROW(row), entry.fingerprint.c_str());
        // Zero lifts the line limit, so a long fingerprint wraps and can be read whole instead of
        // being cut short.
        hdy_action_row_set_subtitle_lines(HDY_ACTION_ROW(row), 0);
        gtk_widget_set_tooltip_text(remove, fill(tr("Stop trusting this certificate for {1}"), { entry.host }).c_str());
        // Every row's button says the same; the host tells them apart.
        AtkObject* accessible = gtk_widget_get_accessible(remove);
        atk_object_set_name(accessible, tr("Remove").c_str());
        atk_object_set_description(accessible, entry.host.c_str());
        m_rows.push_back({ entry, row, remove });
    }
    GtkWidget* note = FormParts::addNote(m_section, "trusted-certificates-note");
    gtk_label_set_text(GTK_LABEL(note),
        tr("Corvala accepts these certificates for their hosts although no authority that this computer knows vouches for them. "
           "A certificate you remove is refused from Corvala's next start.")
            .c_str());
    // The settings window shows its content with show_all; an empty section stays hidden.
    gtk_widget_set_no_show_all(m_section, certificates.empty());
}

// Built with A and B, show({B}) hides A's row, and show({}) hides both and the section. A
// certificate that had no row at construction gets none here.
void TrustedCertificatesSection::show(const std::vector<TrustedCertificate>& kept)
{
    for (const Row& row : m_rows) {
        const bool shown = std::find(kept.begin(), kept.end(), row.certificate) != kept.end();
        // Without this flag, a later show_all on a parent would bring a removed row back.
        gtk_widget_set_no_show_all(row.row, !shown);
        gtk_widget_set_visible(row.row, shown);
    }
    if (kept.empty())
        gtk_widget_hide(m_section);
}

} // namespace corvala::ui
