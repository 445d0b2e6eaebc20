#include "ui/settings/SettingsWindow.h"

#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "ui/base/WidgetAccessKeys.h"
#include "ui/settings/AddressView.h"
#include "ui/settings/SettingsView.h"

#include <memory>

namespace corvala::ui {

namespace {

// The controller's handle on one settings window. It watches the window
// weakly: the user may have closed it already.
class GtkSettingsWindow final : public SettingsWindow {
public:
    explicit GtkSettingsWindow(GtkWidget* window) { g_weak_ref_init(&m_window, window); }
    ~GtkSettingsWindow() override { g_weak_ref_clear(&m_window); }
    GtkSettingsWindow(const GtkSettingsWindow&) = delete;
    GtkSettingsWindow& operator=(const GtkSettingsWindow&) = delete;

    void close() override
    {
        if (auto* window = static_cast<GtkWidget*>(g_weak_ref_get(&m_window))) {
            gtk_widget_destroy(window);
            g_object_unref(window);
        }
    }

    void whenClosed(std::function<void()> closed) override
    {
        const auto window = GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&m_window)));
        if (!window) {
            closed();
            return;
        }
        // The function lives with the window's data and is told from its
        // destroy, which comes once, whoever closes the window.
        g_object_set_data_full(G_OBJECT(window.get()), "corvala-settings-closed", new std::function<void()>(std::move(closed)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_signal_connect(window.get(), "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
            auto* told = static_cast<std::function<void()>*>(g_object_steal_data(G_OBJECT(widget), "corvala-settings-closed"));
            if (!told)
                return;
            const std::unique_ptr<std::function<void()>> owned(told);
            (*owned)();
        }),
            nullptr);
    }

private:
    GWeakRef m_window;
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
    g_object_set_data_full(G_OBJECT(window), "corvala-settings-form", new std::shared_ptr<SettingsForm>(std::move(view)),
        [](gpointer form) { delete static_cast<std::shared_ptr<SettingsForm>*>(form); });
    g_signal_connect(window, "destroy",
        G_CALLBACK(+[](GtkWidget* widget, gpointer) { g_object_set_data(G_OBJECT(widget), "corvala-settings-form", nullptr); }), nullptr);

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
