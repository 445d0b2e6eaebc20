#pragma once

#include "core/app/AppWindow.h"
#include "core/app/ComputerName.h"
#include "core/app/Desktop.h"
#include "core/app/Menus.h"
#include "core/server/Launcher.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvala::testing {

class FakeWindow : public AppWindow {
public:
    // What the controller last set as home.
    std::optional<URL> home() const { return m_home; }
    void setHome(std::optional<URL> home) override { m_home = std::move(home); }
    void load(const URL& url) override
    {
        loads.push_back(url.absoluteString());
        calls.push_back("load");
        coverShown = false;
    }
    using AppWindow::showStatus;
    void showStatus(const std::string& text, const std::string& detail) override
    {
        statuses.push_back(text);
        details.push_back(detail);
        calls.push_back("status");
        coverShown = true;
    }
    void showWindow() override
    {
        ++shown;
        calls.push_back("show");
        visible = true;
    }
    bool isVisible() const override { return visible; }
    void center() override
    {
        ++centered;
        calls.push_back("center");
    }
    void placeBeside(const AppWindow& other) override { placedBeside = &other; }
    void rememberFrame(const std::string& name) override
    {
        frameName = name;
        calls.push_back("rememberFrame");
    }
    void closeWhenFirstLoadLeaves() override { closesWhenFirstLoadLeaves = true; }
    bool closesWhenFirstLoadLeaves = false;
    void loadWhenFirstLoadLeaves(const URL& firstPage) override { loadsWhenFirstLoadLeaves = firstPage.absoluteString(); }
    std::string loadsWhenFirstLoadLeaves;
    void close() override
    {
        visible = false;
        closed = true;
        if (onClose)
            onClose(*this);
    }
    // Answers at once with leaveAnswer when it has one; otherwise the
    // question waits in pendingLeave for the test to answer it. A closed
    // window has nothing to ask, as a closed browser window has not.
    void askToLeave(std::function<void(bool)> answered) override
    {
        if (closed) {
            answered(true);
            return;
        }
        ++leaveQuestions;
        if (leaveAnswer) {
            answered(*leaveAnswer);
            return;
        }
        pendingLeave.push_back(std::move(answered));
    }
    void answerLeave(bool leave)
    {
        auto answered = std::move(pendingLeave.front());
        pendingLeave.erase(pendingLeave.begin());
        answered(leave);
    }

    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    std::string lastDetail() const { return details.empty() ? std::string() : details.back(); }
    std::string lastLoad() const { return loads.empty() ? std::string() : loads.back(); }

    std::optional<URL> m_home;
    std::function<bool(const URL&)> isOurs;
    std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> makeWindow;
    std::function<OwnOrigins::HomeRedirect(const std::vector<URL>&, bool)> homeRedirected;
    std::function<void(const URL&)> addSignInHost;
    std::function<void(AppWindow&)> onClose;
    OwnOrigins::Mode mode = OwnOrigins::Mode::Hosted;
    std::shared_ptr<NetworkState> network;
    std::vector<std::string> loads;
    std::vector<std::string> statuses;
    // The second line shown with each status.
    std::vector<std::string> details;
    // load, status, show, center and rememberFrame, in the order they came.
    std::vector<std::string> calls;
    bool coverShown = true;
    bool visible = false;
    bool closed = false;
    int shown = 0;
    int centered = 0;
    const AppWindow* placedBeside = nullptr;
    std::string frameName;
    std::shared_ptr<WindowConfiguration> configuration;
    std::optional<bool> leaveAnswer = true;
    std::vector<std::function<void(bool)>> pendingLeave;
    int leaveQuestions = 0;
};

class FakeComputerName : public ComputerName {
public:
    explicit FakeComputerName(std::string given)
        : name(std::move(given))
    {
    }
    std::string current() const override { return name; }
    std::string name;
};

// The launcher as the controller sees it, driven by the test in place of a
// process: say() tells an event as the real one's output, start or end does,
// and a stop waits, as the real one's waits for its process to end, until the
// test ends it with finishStop(). Its start and stop keep the real one's
// promises (tests/core/server): a start while it runs does nothing, a stop
// with nothing running continues at once, and a second stop replaces the
// continuation of the first.
class FakeLauncher : public Launcher {
public:
    void start() override
    {
        if (m_running)
            return;
        if (startFailure) {
            say(Failed { *startFailure });
            return;
        }
        ++starts;
        m_running = true;
    }
    void stop(std::function<void()> then) override
    {
        if (!m_running) {
            if (then)
                then();
            return;
        }
        ++stops;
        m_whenStopped = std::move(then);
    }
    bool isRunning() const override { return m_running; }

    void say(const Event& event)
    {
        // A copy: the listener may replace itself.
        if (auto listener = onEvent)
            listener(event);
    }
    // The launcher has ended as its stop asked: the stop's continuation runs.
    void finishStop()
    {
        m_running = false;
        if (auto then = std::exchange(m_whenStopped, nullptr))
            then();
    }
    bool stopping() const { return m_whenStopped != nullptr; }

    // The launches that ran, and the stops asked of a running launcher.
    int starts = 0;
    int stops = 0;
    // Given, a start fails at once with this text, as one whose interpreter
    // cannot be run does.
    std::optional<std::string> startFailure;

private:
    bool m_running = false;
    std::function<void()> m_whenStopped;
};

class FakeSettingsWindow : public SettingsWindow {
public:
    // Closing tells whoever asked, once, as a real window's destroy does.
    void close() override
    {
        ++closed;
        if (auto told = std::exchange(onClosed, nullptr))
            told();
    }
    void whenClosed(std::function<void()> told) override { onClosed = std::move(told); }
    int closed = 0;
    std::function<void()> onClosed;
};

struct Alert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
};

class FakeDesktop : public Desktop {
public:
    std::shared_ptr<AppWindow> makeWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks) override
    {
        if (beforeMake)
            beforeMake();
        auto window = std::make_shared<FakeWindow>();
        window->configuration = std::move(configuration);
        window->isOurs = std::move(hooks.isOurs);
        window->homeRedirected = std::move(hooks.homeRedirected);
        window->addSignInHost = std::move(hooks.addSignInHost);
        window->makeWindow = std::move(hooks.makeWindow);
        window->onClose = std::move(hooks.onClose);
        window->mode = hooks.mode;
        window->network = std::move(hooks.network);
        made.push_back(window);
        return window;
    }
    // Answers before it returns, from `answers`; with none left, as the
    // desktop dismisses an alert at a quit: by its last button.
    void showAlert(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons,
        std::function<void(int)> answered) override
    {
        alerts.push_back({ message, informative, buttons });
        if (duringAlert)
            duringAlert();
        int answer = alertAnswer(buttons.size() - 1);
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answered)
            answered(answer);
    }
    void openURL(const URL& url) override { openedURLs.push_back(url.absoluteString()); }
    void openFolder(const std::filesystem::path& folder) override
    {
        openedFolders.push_back(folder);
        folderExistedWhenOpened.push_back(std::filesystem::exists(folder));
    }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    void showAboutPanel(const std::string& text) override { credits.push_back(text); }
    void sendNotification(const Notification& notification) override { notifications.push_back(notification); }
    void withdrawNotification(const std::string& id) override { withdrawn.push_back(id); }
    std::shared_ptr<SettingsWindow> showServerSettings(
        std::shared_ptr<SettingsModel>, const std::string& name, std::function<void()> save, std::function<void()> cancel) override
    {
        computerName = name;
        return remember(std::move(save), std::move(cancel), true);
    }
    std::shared_ptr<SettingsWindow> showAddressSettings(
        std::shared_ptr<AddressModel> model, std::function<void()> save, std::function<void()> cancel) override
    {
        addressModel = std::move(model);
        return remember(std::move(save), std::move(cancel), false);
    }

    std::shared_ptr<FakeWindow> window(std::size_t index) const { return index < made.size() ? made[index].lock() : nullptr; }

    std::vector<std::weak_ptr<FakeWindow>> made;
    // Called as each window is asked for, before it exists.
    std::function<void()> beforeMake;
    std::deque<int> answers;
    std::function<void()> duringAlert;
    std::vector<Alert> alerts;
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<bool> folderExistedWhenOpened;
    std::optional<std::string> clipboard;
    std::vector<std::string> credits;
    std::vector<Notification> notifications;
    std::vector<std::string> withdrawn;
    std::string computerName;
    std::shared_ptr<AddressModel> addressModel;
    std::vector<std::shared_ptr<FakeSettingsWindow>> settingsWindows;
    std::vector<bool> settingsAreLocal;
    std::function<void()> onSave;
    std::function<void()> onCancel;

private:
    std::shared_ptr<SettingsWindow> remember(std::function<void()> save, std::function<void()> cancel, bool local)
    {
        onSave = std::move(save);
        onCancel = std::move(cancel);
        settingsWindows.push_back(std::make_shared<FakeSettingsWindow>());
        settingsAreLocal.push_back(local);
        return settingsWindows.back();
    }
};

} // namespace corvala::testing
