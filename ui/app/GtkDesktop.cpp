/*
 * Carries out the controller's requests with GTK: windows, alerts, links, the clipboard, the About
 * panel, notifications and the settings windows. Dialogs are placed relative to the application's
 * active window, if there is one. Alerts do not block: each is recorded in m_alerts from its
 * showing until its widget is destroyed, and the answer comes back through a callback, which lets
 * dismissAlerts() answer whatever is still open. The About panel is held only weakly, as the user
 * may close it at any time.
 */
#include "ui/app/GtkDesktop.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "core/browser/NavigationPolicy.h"
#include "ui/base/Alert.h"
#include "ui/base/Appearance.h"
#include "ui/base/DefaultApplication.h"
#include "ui/base/WindowIcon.h"
#include "ui/browser/BrowserWindow.h"
#include "ui/settings/SettingsWindow.h"

#include <algorithm>

namespace corvala::ui {

namespace {

// GtkAboutDialog has no credits text of its own; the comments label carries
// it, set small and dimmed like secondary text.
void dimLabel(GtkWidget* widget, const char* text)
{
    // The label is found by its text, which must be compared before the markup is set. The text is
    // escaped because a "&" or "<" in it would otherwise be read as markup.
    if (GTK_IS_LABEL(widget) && g_strcmp0(gtk_label_get_text(GTK_LABEL(widget)), text) == 0) {
        g_autofree char* escaped = g_markup_escape_text(text, -1);
        g_autofree char* markup = g_strdup_printf("<small>%s</small>", escaped);
        gtk_label_set_markup(GTK_LABEL(widget), markup);
        markSecondaryText(widget);
        // The path of the data folder is one long word: the text wraps
        // within the dialog's width rather than widening it.
        gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(widget), 60);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        // The list itself belongs to the caller, the widgets in it do not, so only the list is
        // freed. A match in one child ends that branch alone; its siblings are still searched.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            dimLabel(GTK_WIDGET(child->data), text);
        g_list_free(children);
    }
}

} // namespace

GtkDesktop::GtkDesktop(GtkApplication* application)
    : m_application(application)
{
}

GtkDesktop::~GtkDesktop()
{
    // GTK keeps a toplevel dialog alive by itself, so letting go of the weak pointer would leave
    // the panel on screen.
    if (const auto about = m_about.lock())
        gtk_widget_destroy(about.get());
}

GtkWindow* GtkDesktop::activeWindow() const
{
    return m_application ? gtk_application_get_active_window(m_application) : nullptr;
}

std::shared_ptr<AppWindow> GtkDesktop::makeWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks)
{
    return BrowserWindow::create(std::move(configuration), std::move(hooks));
}

void GtkDesktop::showAlert(
    const std::string& message, const std::string& informative, const std::vector<std::string>& buttons, std::function<void(int)> answered)
{
    // An alert at launch may come before the first window's page has started.
    followDesktopAppearance();
    WindowIcon::give();
    AlertContent content;
    content.message = message;
    content.detail = informative;
    content.title = message;
    // The order on screen may differ from the caller's list. Each button's answer is made from its
    // index in that list, so the callback's meaning does not depend on the layout.
    for (std::size_t index : alertButtonOrder(buttons.size()))
        content.buttons.push_back({ buttons[index], alertAnswer(index) });
    if (!buttons.empty())
        content.defaultResponse = alertAnswer(0);
    // With three buttons this is the answer of index 2. With none the index is 0, as size() - 1
    // would wrap around.
    const int lastButton = alertAnswer(buttons.empty() ? 0 : buttons.size() - 1);
    // Closed by its window's close button or Escape, the alert answers as
    // its last button does, which is the way out.
    auto told = [lastButton, answered = std::move(answered)](int response) {
        // GTK's own responses, such as GTK_RESPONSE_DELETE_EVENT, are negative numbers and not
        // buttons; whatever lies below the first button's answer is turned into lastButton.
        if (answered)
            answered(response >= alertAnswer(0) ? response : lastButton);
    };
    GtkWidget* dialog = ui::showAlert(activeWindow(), content, std::move(told));
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // The record goes with the widget, so dismissAlerts() does not respond to a dialog that has
    // been destroyed.
    m_alerts.push_back({ dialog, lastButton,
        connectSignal(
            dialog, "destroy",
            +[](GtkWidget* gone, gpointer data) {
                std::erase_if(static_cast<GtkDesktop*>(data)->m_alerts, [&](const Alert& alert) { return alert.dialog == gone; });
            },
            this) });
}

void GtkDesktop::dismissAlerts()
{
    // A copy, because gtk_dialog_response() runs the handlers before it returns, and a dialog
    // destroyed by them erases its record from m_alerts, which would upset a loop over it.
    std::vector<std::pair<GtkWidget*, int>> open;
    for (const Alert& alert : m_alerts)
        open.emplace_back(alert.dialog, alert.lastButton);
    // An answer may take other alerts with it; only those still open are answered.
    for (const auto& [dialog, lastButton] : open) {
        // Only the pointers are compared; the dialog is not touched until it is known to be open
        // still.
        const bool stillOpen = std::any_of(m_alerts.begin(), m_alerts.end(), [&](const Alert& alert) { return alert.dialog == dialog; });
        if (stillOpen)
            gtk_dialog_response(GTK_DIALOG(dialog), lastButton);
    }
}

void GtkDesktop::openURL(const URL& url)
{
    // The same rule as for pages: only web, mail and telephone addresses go
    // to another application.
    if (!mayOpenExternally(url))
        return;
    openInDefaultApplication(url.absoluteString());
}

void GtkDesktop::openFolder(const std::filesystem::path& folder)
{
    // A relative path has no file URI: the result is then null and nothing is opened.
    g_autofree char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    openInDefaultApplication(uri);
}

void GtkDesktop::setClipboardText(const std::string& text)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
}

void GtkDesktop::showAboutPanel(const std::string& credits)
{
    // An earlier panel is replaced, not raised, so the new one shows the credits and has the
    // parent of this call.
    if (const auto shown = m_about.lock())
        gtk_widget_destroy(shown.get());
    GtkWidget* dialog = gtk_about_dialog_new();
    m_about.reset(dialog);
    const std::string name = Product::name();
    GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, name.c_str());
    gtk_about_dialog_set_version(about, Product::version);
    gtk_about_dialog_set_comments(about, credits.c_str());
    gtk_about_dialog_set_logo_icon_name(about, Product::identifier);
    gtk_about_dialog_set_website(about, Product::homepage);
    gtk_about_dialog_set_copyright(about, tr("Copyright \u00a9 2026 The Corvala developers").c_str());
    gtk_about_dialog_set_license_type(about, GTK_LICENSE_MIT_X11);
    const std::string developers = tr("The Corvala developers");
    // GTK reads the list up to the null and copies the names, so the array and the string need to
    // last only for the call.
    const char* authors[] = { developers.c_str(), nullptr };
    gtk_about_dialog_set_authors(about, authors);
    // Translators: your names, one a line; the About panel lists them as its translators.
    const std::string translators = tr("translator-credits");
    // When tr() gives back the key itself there is no translation, and the key must not show up as
    // a name.
    if (translators != "translator-credits")
        gtk_about_dialog_set_translator_credits(about, translators.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), fill(tr("About {1}"), { name }).c_str());
    if (GtkWindow* parent = activeWindow())
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    // Must follow gtk_about_dialog_set_comments(), since the label is looked up by the credits it
    // shows.
    dimLabel(dialog, credits.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkDesktop::sendNotification(const Notification& notification)
{
    if (!m_application)
        return;
    // GIO hands it to the desktop portal, org.gtk.Notifications or
    // org.freedesktop.Notifications, whichever the session has.
    g_autoptr(GNotification) sent = g_notification_new(notification.title.c_str());
    g_notification_set_body(sent, notification.body.c_str());
    g_autoptr(GIcon) icon = g_themed_icon_new(Product::identifier);
    g_notification_set_icon(sent, icon);
    for (const auto& [label, action] : notification.buttons)
        g_notification_add_button(sent, label.c_str(), action.c_str());
    // The id names the notification: sending another with the same id replaces the first, and
    // withdrawNotification() takes it back by that id.
    g_application_send_notification(G_APPLICATION(m_application), notification.id.c_str(), sent);
}

void GtkDesktop::withdrawNotification(const std::string& id)
{
    if (m_application)
        g_application_withdraw_notification(G_APPLICATION(m_application), id.c_str());
}

std::shared_ptr<SettingsWindow> GtkDesktop::showServerSettings(
    std::shared_ptr<SettingsModel> model, const std::string& computerName, std::function<void()> onSave, std::function<void()> onCancel)
{
    return openServerSettingsWindow(m_application, std::move(model), computerName, std::move(onSave), std::move(onCancel));
}

std::shared_ptr<SettingsWindow> GtkDesktop::showAddressSettings(
    std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
{
    return openAddressSettingsWindow(m_application, std::move(model), std::move(onSave), std::move(onCancel));
}

} // namespace corvala::ui
