#pragma once

#include "core/base/URL.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace corvala {

// Supervises the launcher script as a child process on the GLib main context:
// starts it, reads its progress messages, stops it (SIGTERM, then SIGKILL after
// a grace period) and reports what happens as events. Main thread only.
class Server : public std::enable_shared_from_this<Server> {
public:
    struct Status {
        std::string text;
    };
    struct Ready {
        URL url;
        URL open;
        std::optional<URL> network;
    };
    struct Failed {
        std::string text;
    };
    struct Ended {
        std::int32_t status;
    };
    using Event = std::variant<Status, Ready, Failed, Ended>;

    static constexpr std::chrono::milliseconds productGracePeriod { 45000 };

    // Always held by a shared_ptr: the process callbacks hold it weakly.
    static std::shared_ptr<Server> create(std::chrono::milliseconds gracePeriod = productGracePeriod);
    ~Server();

    void start();
    void stop(std::function<void()> then);
    bool isRunning() const;

    std::function<void(const Event&)> onEvent;

    // Feeds bytes of the launcher's standard output (the appending step);
    // public so that tests and benchmarks can drive the cutting directly.
    void append(const char* bytes, std::size_t length);

private:
    explicit Server(std::chrono::milliseconds gracePeriod);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace corvala
