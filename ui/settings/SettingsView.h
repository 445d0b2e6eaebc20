#pragma once

#include "core/base/GObjectPtr.h"
#include "core/settings/SettingsModel.h"
#include "ui/settings/RedrawScheduler.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvala::ui {

// The server settings form of local mode: the "Network" and "AI" sections,
// the problem line and the buttons. Every control writes its model property
// on each change; the form redraws from the model.
class SettingsView : public std::enable_shared_from_this<SettingsView> {
public:
    static std::shared_ptr<SettingsView> create(
        std::shared_ptr<SettingsModel> model, std::string computerName, std::function<void()> onSave, std::function<void()> onCancel);
    ~SettingsView();

    static std::string networkNote(bool share, const std::string& computerName, const std::string& port);

    GtkWidget* widget() const { return m_root.get(); }
    GtkWidget* defaultButton() const { return m_save; }
    GtkWidget* cancelButton() const { return m_cancel; }
    // The control that has the keyboard focus when the window opens.
    GtkWidget* initialFocus() const { return m_share; }

    SettingsView(
        std::shared_ptr<SettingsModel> model, std::string computerName, std::function<void()> onSave, std::function<void()> onCancel);

private:
    void build();
    void redraw();
    static void shareToggled(GObject*, GParamSpec*, gpointer self);
    static void entryChanged(GtkEditable* entry, gpointer self);
    static void saveClicked(GtkButton*, gpointer self);
    static void cancelClicked(GtkButton*, gpointer self);

    std::shared_ptr<SettingsModel> m_model;
    std::string m_computerName;
    std::function<void()> m_onSave;
    std::function<void()> m_onCancel;

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_share = nullptr;
    GtkWidget* m_portRow = nullptr;
    GtkWidget* m_port = nullptr;
    GtkWidget* m_networkNote = nullptr;
    GtkWidget* m_key = nullptr;
    GtkWidget* m_address = nullptr;
    GtkWidget* m_modelName = nullptr;
    GtkWidget* m_problem = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_save = nullptr;
    gulong m_shareHandler = 0;
    gulong m_portHandler = 0;
    gulong m_keyHandler = 0;
    gulong m_addressHandler = 0;
    gulong m_modelHandler = 0;
    bool m_destroyed = false;
    std::optional<RedrawScheduler> m_scheduler;
};

} // namespace corvala::ui
