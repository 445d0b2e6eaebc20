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
    webkit_web_view_evaluate_javascript(
        webView, script.c_str(), -1, nullptr, nullptr, nullptr,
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
