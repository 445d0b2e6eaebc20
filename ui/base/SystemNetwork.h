#pragma once

#include "core/base/GObjectPtr.h"
#include "core/browser/NetworkState.h"

#include <gio/gio.h>

#include <memory>

namespace corvala::ui {

// The network as GIO's monitor sees it (NetworkManager's, the desktop
// portal's in a sandbox, else the kernel's routes). The monitor's first
// making may ask NetworkManager over the system bus and wait for its answer,
// so it is made on a worker thread; until it is there the network counts as
// available. Its changes arrive on the main loop.
class SystemNetwork final : public NetworkState, public std::enable_shared_from_this<SystemNetwork> {
public:
    // Starts asking for the monitor at once.
    static std::shared_ptr<SystemNetwork> create();

    bool isAvailable() const override;

private:
    SystemNetwork() = default;
    void start();
    static void found(GObject*, GAsyncResult*, gpointer);
    static void changed(GNetworkMonitor*, gboolean available, gpointer);

    GObjectPtr<GNetworkMonitor> m_monitor;
    SignalConnection m_changes;
};

} // namespace corvala::ui
