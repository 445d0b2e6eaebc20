#pragma once

#include "core/base/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvala {

// What a page hands over when it asks for a new window (the web view it must
// be related to). Only the display layer knows what it holds.
struct WindowConfiguration;

// One browser window, as the application controller sees it. The display
// layer's BrowserWindowController implements it; tests fake it.
class AppWindow {
public:
    virtual ~AppWindow() = default;

    virtual std::optional<URL> home() const = 0;
    virtual void setHome(std::optional<URL> home) = 0;
    virtual void setIsOurs(std::function<bool(const URL&)> isOurs) = 0;
    virtual void setMakeWindow(std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> makeWindow) = 0;
    virtual void setOnClose(std::function<void(AppWindow&)> onClose) = 0;

    // Hides the cover and loads the address.
    virtual void load(const URL& url) = 0;
    // Shows the cover, busy, with the text.
    virtual void showStatus(const std::string& text) = 0;

    virtual void showWindow() = 0;
    virtual bool isVisible() const = 0;
    virtual void center() = 0;
    // Restores the frame saved under the name by an earlier run, and saves it
    // whenever it changes.
    virtual void setFrameAutosaveName(const std::string& name) = 0;
    virtual void close() = 0;
};

} // namespace corvala
