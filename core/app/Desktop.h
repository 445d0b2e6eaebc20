#pragma once

#include "core/app/AppWindow.h"
#include "core/base/URL.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvala {

class SettingsModel;
class AddressModel;

// What Desktop::showAlert answers for the button at that place among the
// alert's buttons: 1000 for the first, 1001 for the second and so on.
constexpr int alertAnswer(std::size_t button)
{
    return 1000 + static_cast<int>(button);
}

// A desktop notification. Each button names the application action it
// activates ("app.<name>"); the id lets a later one replace or withdraw it.
struct Notification {
    std::string id;
    std::string title;
    std::string body;
    std::vector<std::pair<std::string, std::string>> buttons; // label, action

    bool operator==(const Notification&) const = default;
};

// The order, left to right, in which an alert shows its buttons, by their
// places among the buttons given: as GNOME lays out a dialog, the first
// (default) button stands rightmost and the others stand to its left in the
// order given.
inline std::vector<std::size_t> alertButtonOrder(std::size_t count)
{
    std::vector<std::size_t> order;
    for (std::size_t button = 1; button < count; ++button)
        order.push_back(button);
    if (count > 0)
        order.push_back(0);
    return order;
}

// A settings window that the controller can close again.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    virtual void close() = 0;
    // Told once when the window has gone, however it went: a save, Cancel,
    // Escape or the window's close button.
    virtual void whenClosed(std::function<void()> closed) = 0;
};

// Everything the application controller needs of the desktop: windows,
// alerts, the file manager and browser, the clipboard, the About panel and the
// settings windows. What the controller tells the application itself (a quit
// to start or to finish, a changed enabled state) goes through the
// controller's own callbacks, not through here. The display layer implements
// it with GTK; tests fake it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A new browser window, not shown; built on the configuration when one is
    // given, and asking its owner through the hooks.
    virtual std::shared_ptr<AppWindow> makeWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks) = 0;

    // Shows a modal warning alert and returns at once; `answered` is told
    // alertAnswer() of the button pressed, once, after the alert has gone
    // (the last button's when the alert is dismissed at a quit).
    virtual void showAlert(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons,
        std::function<void(int answer)> answered)
        = 0;

    // Hands an address to the user's default application for it.
    virtual void openURL(const URL& url) = 0;
    // Shows a folder in the file manager.
    virtual void openFolder(const std::filesystem::path& folder) = 0;
    // Puts the text on the clipboard as plain text, replacing what was there.
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void showAboutPanel(const std::string& credits) = 0;
    // Sends a notification through the desktop's notification service,
    // replacing one with the same id; withdrawing one that is gone does nothing.
    virtual void sendNotification(const Notification& notification) = 0;
    virtual void withdrawNotification(const std::string& id) = 0;

    virtual std::shared_ptr<SettingsWindow> showServerSettings(
        std::shared_ptr<SettingsModel> model, const std::string& computerName, std::function<void()> onSave, std::function<void()> onCancel)
        = 0;
    virtual std::shared_ptr<SettingsWindow> showAddressSettings(
        std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
        = 0;
};

} // namespace corvala
