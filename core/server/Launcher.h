#pragma once

#include "core/base/URL.h"
#include "core/server/Termination.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace corvala {

// The local server as the controller sees it: started, stopped, and heard
// from through its events. Server runs the real launcher; tests give a fake.
class Launcher {
public:
    struct Status {
        std::string text;
        bool operator==(const Status&) const = default;
    };
    struct Ready {
        URL url;
        URL open;
        std::optional<URL> network;
        bool operator==(const Ready&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    struct Ended {
        Termination termination;
        bool operator==(const Ended&) const = default;
    };
    // The backup taken at the stop could not be written; the stop goes on.
    struct BackupFailed {
        std::string reason;
        bool operator==(const BackupFailed&) const = default;
    };
    using Event = std::variant<Status, Ready, Failed, Ended, BackupFailed>;

    virtual ~Launcher() = default;

    // Starts the launcher unless it runs; failures arrive as Failed events.
    virtual void start() = 0;
    // Ends the launcher and calls `then` once its end has been handled; calls
    // `then` before returning when nothing runs.
    virtual void stop(std::function<void()> then) = 0;
    // Whether a launcher runs or the end of one is still being handled.
    virtual bool isRunning() const = 0;

    // The single listener; events are delivered synchronously, on the main
    // thread.
    std::function<void(const Event&)> onEvent;
};

} // namespace corvala
