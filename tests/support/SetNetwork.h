#pragma once

#include "core/browser/NetworkState.h"

namespace corvala::testing {

// A network whose presence the test sets, as the system's monitor reports it.
class SetNetwork final : public NetworkState {
public:
    bool isAvailable() const override { return available; }
    void set(bool now)
    {
        available = now;
        tell(now);
    }
    bool available = true;
};

} // namespace corvala::testing
