#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>

namespace corvala {

// Whether this computer is on a network, as the system knows it, and word of
// each change. The display layer's implementation asks GIO's network monitor;
// tests give a window one whose answer they set. A window that failed to load
// its page while the computer was offline watches it, to try again by itself
// once the network is back.
class NetworkState {
public:
    // Hears of the changes for as long as it is held. It may be dropped from
    // inside its own call, and it may outlive the state it watches.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    NetworkState();
    virtual ~NetworkState();
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

    // True while the system knows of a network to reach other computers on;
    // also while it has not yet said, since the cover then says what it says
    // for any other unreachable address.
    virtual bool isAvailable() const = 0;

    // changed(available) runs after each change the system reports.
    [[nodiscard]] std::unique_ptr<Watch> watch(std::function<void(bool available)> changed);

protected:
    // What an implementation calls with each change it is told of.
    void tell(bool available);

private:
    struct Watchers {
        std::map<std::size_t, std::function<void(bool)>> calls;
        std::size_t next = 0;
    };
    class Held;

    std::shared_ptr<Watchers> m_watchers;
};

} // namespace corvala
