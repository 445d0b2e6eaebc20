#pragma once

#include "core/settings/AddressModel.h"
#include "ui/settings/SettingsForm.h"
#include "ui/settings/TrustedCertificatesSection.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvala::ui {

// The hosted address form: the "Server" section with the address and the
// sign-in hosts, each with its note, the trusted certificates, the problem
// line and the buttons. The fields write the model on each change, a Remove
// button removes its certificate from the model (the file changes on Save);
// the form redraws from the model.
class AddressView final : public SettingsForm {
public:
    static std::shared_ptr<AddressView> create(
        std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel);

    static std::string addressNote();
    static std::string signInHostsNote();

    GtkWidget* initialFocus() const override { return m_address; }

    AddressView(std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel);

private:
    void build();
    void redraw() override;
    GtkWidget* refusedField() const override;
    static void fieldChanged(GtkEditable* field, gpointer view);
    static void removeClicked(GtkButton* button, gpointer view);

    std::shared_ptr<AddressModel> m_model;
    GtkWidget* m_address = nullptr;
    GtkWidget* m_addressProblem = nullptr;
    GtkWidget* m_signInHosts = nullptr;
    GtkWidget* m_signInHostsProblem = nullptr;
    std::optional<TrustedCertificatesSection> m_certificates;
};

} // namespace corvala::ui
