#include "ui/settings/SettingsWindow.h"

#include "core/base/AttachedOwner.h"
#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "ui/base/WidgetAccessKeys.h"
#include "ui/settings/AddressView.h"
#include "ui/settings/SettingsView.h"

#include <memory>

namespace corvala::ui {

namespace {

// What a settings window holds for its controller and its form.
struct Closed {
    std::function<void()> closed;
};
struct OwnedForm {
    std::shared_ptr<SettingsForm> form;
};

// The controller's handle on one settings window. It watches the window
// weakly: the user may have closed it already.
class GtkSettingsWindow final : public SettingsWindow {
public:
    explicit GtkSettingsWindow(GtkWidget* window)
        : m_window(window)
    {
    }

    void close() override
    {
        if (const auto window = m_window.lock())
            gtk_widget_destroy(window.get());
    }

    void whenClosed(std::function<void()> closed) override
    {
        const auto window = m_window.lock();
        if (!window) {
            closed();
            return;
        }
        // The function hangs on the window and is told from its destroy,
        // which comes once, whoever closes the window.
        attachOwner(window.get(), std::make_unique<Closed>(Closed { std::move(closed) }));
        g_signal_connect(window.get(), "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
            if (const auto told = detachOwner<Closed>(widget))
                told->closed();
        }),
            nullptr);
    }

private:
    GObjectWeakPtr<GtkWidget> m_window;
};

// The height the form may take: the work area of the monitor the window
// opens on (the primary one, or the first), so that large text scrolls
// rather than pushing the buttons off the screen.
int workAreaHeight()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return 0;
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    return area.height;
}

std::shared_ptr<SettingsWindow> openWindow(GtkApplication* application, std::shared_ptr<SettingsForm> view)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), tr("Settings").c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // A dialog-type window gets a close button only: window managers offer
    // no minimising or maximising for it.
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (application)
        gtk_window_set_application(GTK_WINDOW(window), application);
    if (const int height = workAreaHeight(); height > 0)
        view->fitHeight(height);
    gtk_container_add(GTK_CONTAINER(window), view->widget());
    // Alt and a key reach each field and button, in English as in German.
    giveAccessKeys(view->widget());

    gtk_window_set_default(GTK_WINDOW(window), view->defaultButton());
    gtk_widget_grab_focus(view->initialFocus());
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_widget_add_accelerator(
        view->cancelButton(), "clicked", accelerators, GDK_KEY_Escape, static_cast<GdkModifierType>(0), static_cast<GtkAccelFlags>(0));
    gtk_window_add_accel_group(GTK_WINDOW(window), accelerators);
    g_object_unref(accelerators);

    // The menu's Close Window (Ctrl+W) reaches the focused window as
    // "win.close"; here it closes the settings window and stores nothing.
    GSimpleActionGroup* actions = g_simple_action_group_new();
    GSimpleAction* close = g_simple_action_new("close", nullptr);
    g_signal_connect_object(close, "activate",
        G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer widget) { gtk_widget_destroy(GTK_WIDGET(widget)); }), window,
        static_cast<GConnectFlags>(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(close));
    g_object_unref(close);
    gtk_widget_insert_action_group(window, "win", G_ACTION_GROUP(actions));
    g_object_unref(actions);

    // The window owns its form from now on; the form goes when the window
    // is destroyed, by the controller or by its close button.
    attachOwner(window, std::make_unique<OwnedForm>(OwnedForm { std::move(view) }));
    g_signal_connect(
        window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) { attachOwner(widget, std::unique_ptr<OwnedForm>()); }), nullptr);

    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    return std::make_shared<GtkSettingsWindow>(window);
}

} // namespace

std::shared_ptr<SettingsWindow> openServerSettingsWindow(GtkApplication* application, std::shared_ptr<SettingsModel> model,
    const std::string& computerName, std::function<void()> onSave, std::function<void()> onCancel)
{
    return openWindow(application, SettingsView::create(std::move(model), computerName, std::move(onSave), std::move(onCancel)));
}

std::shared_ptr<SettingsWindow> openAddressSettingsWindow(
    GtkApplication* application, std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
{
    return openWindow(application, AddressView::create(std::move(model), std::move(onSave), std::move(onCancel)));
}

} // namespace corvala::ui
