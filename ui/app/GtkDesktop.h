#pragma once

#include "core/app/Desktop.h"
#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

namespace corvala::ui {

// The desktop as GTK offers it to the application controller.
class GtkDesktop : public Desktop {
public:
    explicit GtkDesktop(GtkApplication* application);
    ~GtkDesktop() override;

    std::shared_ptr<AppWindow> makeWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks) override;
    void showAlert(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons,
        std::function<void(int answer)> answered) override;
    void openURL(const URL& url) override;
    void openFolder(const std::filesystem::path& folder) override;
    void setClipboardText(const std::string& text) override;
    void showAboutPanel(const std::string& credits) override;
    void sendNotification(const Notification& notification) override;
    void withdrawNotification(const std::string& id) override;
    std::shared_ptr<SettingsWindow> showServerSettings(std::shared_ptr<SettingsModel> model, const std::string& computerName,
        std::function<void()> onSave, std::function<void()> onCancel) override;
    std::shared_ptr<SettingsWindow> showAddressSettings(
        std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel) override;

    // Answers every open alert with its last button, so that a quit from
    // elsewhere (a signal, the session's end) leaves no question open.
    void dismissAlerts();

private:
    GtkWindow* activeWindow() const;

    GtkApplication* m_application;
    GObjectWeakPtr<GtkWidget> m_about;
    struct Alert {
        GtkWidget* dialog;
        int lastButton;
        // Forgets the alert when it goes.
        SignalConnection gone;
    };
    std::vector<Alert> m_alerts;
};

} // namespace corvala::ui
