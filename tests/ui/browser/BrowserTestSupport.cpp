#include "tests/ui/browser/BrowserTestSupport.h"

#include <algorithm>
#include <sstream>

namespace corvala::testing {

std::string evaluate(WebKitWebView* webView, const std::string& script)
{
    struct State {
        bool done = false;
        std::string value;
    };
    auto state = std::make_shared<State>();
    webkit_web_view_evaluate_javascript(webView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(data));
            State& s = **held;
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                g_autofree char* text = jsc_value_to_string(value);
                s.value = text ? text : "";
            } else {
                s.value = std::string("error: ") + (error ? error->message : "?");
            }
            s.done = true;
        },
        new std::shared_ptr<State>(state));
    runUntil([&] { return state->done; });
    return state->value;
}

bool waitForPage(WebKitWebView* webView, const std::string& url)
{
    return runUntil([&] {
        const char* uri = webkit_web_view_get_uri(webView);
        return uri && url == uri && !webkit_web_view_is_loading(webView);
    });
}

OpenRecorder::OpenRecorder()
{
    const std::filesystem::path home = g_get_home_dir();
    m_log = home / "opened.txt";
    const auto script = home / "recorder.sh";
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_log.string() + "'\n", 0755);
    const std::string types = "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;"
                              "x-scheme-handler/file;x-scheme-handler/smb;text/plain;text/html;inode/directory;application/x-shellscript;";
    writeFile(std::filesystem::path(g_get_user_data_dir()) / "applications" / "corvala-recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() + " %u\nMimeType=" + types + "\nNoDisplay=true\n");
    std::string defaults = "[Default Applications]\n";
    std::stringstream list(types);
    for (std::string type; std::getline(list, type, ';');) {
        if (!type.empty())
            defaults += type + "=corvala-recorder.desktop\n";
    }
    writeFile(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list", defaults);
}

std::vector<std::string> OpenRecorder::opened() const
{
    std::vector<std::string> lines;
    std::stringstream in(readFile(m_log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool OpenRecorder::waitFor(const std::string& url) const
{
    return runUntil([&] {
        const auto lines = opened();
        return std::find(lines.begin(), lines.end(), url) != lines.end();
    });
}

std::shared_ptr<ui::BrowserWindowController> Owner::makeWindow(std::shared_ptr<WindowConfiguration> configuration)
{
    auto window = ui::BrowserWindowController::create(std::move(configuration));
    std::weak_ptr<Owner> weak = weak_from_this();
    window->setIsOurs([weak](const URL& url) {
        auto self = weak.lock();
        return self && self->isOurs(url);
    });
    if (withMakeWindow) {
        window->setMakeWindow([weak](std::shared_ptr<WindowConfiguration> made) -> std::shared_ptr<AppWindow> {
            auto self = weak.lock();
            return self ? self->makeWindow(std::move(made)) : nullptr;
        });
    }
    window->setOnClose([weak](AppWindow& closedWindow) {
        auto self = weak.lock();
        if (!self)
            return;
        self->closes++;
        self->closed.push_back(&closedWindow);
        std::erase_if(self->windows, [&](const auto& w) { return w.get() == &closedWindow; });
    });
    windows.push_back(window);
    return window;
}

bool Owner::isOurs(const URL& url) const
{
    return url.lowerScheme() == "http" && url.lowerHost() == "127.0.0.1" && url.port() == static_cast<long>(m_port);
}

void BrowserTest::SetUp()
{
    owner = std::make_shared<Owner>(server.port());
}

void BrowserTest::TearDown()
{
    owner->windows.clear();
    // Closed windows finish their teardown on the main loop.
    runFor(std::chrono::milliseconds(20));
}

std::shared_ptr<ui::BrowserWindowController> BrowserTest::shownWindow()
{
    auto window = owner->makeWindow();
    window->showWindow();
    return window;
}

std::shared_ptr<ui::BrowserWindowController> BrowserTest::openPage(const std::string& path)
{
    auto window = shownWindow();
    window->load(address(path));
    EXPECT_TRUE(waitForPage(window->webView(), server.url(path)));
    return window;
}

} // namespace corvala::testing
