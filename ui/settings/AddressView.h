#pragma once

#include "core/base/GObjectPtr.h"
#include "core/settings/AddressModel.h"
#include "ui/settings/RedrawScheduler.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvala::ui {

// The hosted address form: the "Corvala" section with the address field and
// its note, the problem line and the buttons. The field writes the model's
// address on each change; the form redraws from the model.
class AddressView : public std::enable_shared_from_this<AddressView> {
public:
    static std::shared_ptr<AddressView> create(
        std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel);
    ~AddressView();

    static std::string addressNote();
    static std::string signInHostsNote();

    GtkWidget* widget() const { return m_root.get(); }
    GtkWidget* defaultButton() const { return m_save; }
    GtkWidget* cancelButton() const { return m_cancel; }
    // The control that has the keyboard focus when the window opens.
    GtkWidget* initialFocus() const { return m_address; }

    AddressView(std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel);

private:
    void build();
    void redraw();
    static void addressChanged(GtkEditable* entry, gpointer self);
    static void signInHostsChanged(GtkEditable* entry, gpointer self);
    static void saveClicked(GtkButton*, gpointer self);
    static void cancelClicked(GtkButton*, gpointer self);

    std::shared_ptr<AddressModel> m_model;
    std::function<void()> m_onSave;
    std::function<void()> m_onCancel;

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_address = nullptr;
    GtkWidget* m_signInHosts = nullptr;
    GtkWidget* m_problem = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_save = nullptr;
    gulong m_addressHandler = 0;
    gulong m_signInHostsHandler = 0;
    bool m_destroyed = false;
    std::optional<RedrawScheduler> m_scheduler;
};

} // namespace corvala::ui
