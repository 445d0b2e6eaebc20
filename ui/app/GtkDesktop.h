#pragma once

#include "core/app/Desktop.h"
#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <utility>
#include <vector>

namespace corvala::ui {

// The desktop as GTK offers it to the application controller.
class GtkDesktop : public Desktop {
public:
    struct Hooks {
        // Installs the menu bar, its accelerators and the application's actions.
        std::function<void(const Menu&)> installMenu;
        // The quit protocol: asks the controller, and quits now or later.
        std::function<void()> terminate;
        // Answers a quit that waited.
        std::function<void(bool)> reply;
    };

    GtkDesktop(GtkApplication* application, Hooks hooks);
    ~GtkDesktop() override;

    std::shared_ptr<AppWindow> makeWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks) override;
    void installMenu(const Menu& menu) override;
    int runAlert(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons) override;
    void openURL(const URL& url) override;
    void openFolder(const std::filesystem::path& folder) override;
    void setClipboardText(const std::string& text) override;
    void showAboutPanel(const std::string& credits) override;
    std::shared_ptr<SettingsWindow> showServerSettings(std::shared_ptr<SettingsModel> model, const std::string& computerName,
        std::function<void()> onSave, std::function<void()> onCancel) override;
    std::shared_ptr<SettingsWindow> showAddressSettings(
        std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel) override;
    void terminate() override;
    void replyToApplicationShouldTerminate(bool shouldTerminate) override;

    // Answers every open alert with its last button, so that a quit from
    // elsewhere (a signal, the session's end) is not held up by a modal loop.
    void dismissAlerts();

private:
    GtkWindow* activeWindow() const;

    GtkApplication* m_application;
    Hooks m_hooks;
    GtkWidget* m_about = nullptr;
    std::vector<std::pair<GtkWidget*, int>> m_alerts;
};

} // namespace corvala::ui
