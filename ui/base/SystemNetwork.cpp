#include "ui/base/SystemNetwork.h"

namespace corvala::ui {

std::shared_ptr<SystemNetwork> SystemNetwork::create()
{
    auto network = std::shared_ptr<SystemNetwork>(new SystemNetwork());
    network->start();
    return network;
}

void SystemNetwork::start()
{
    // The task's answer comes back on the main loop; it reaches the network
    // only while that still exists.
    auto* weak = new std::weak_ptr<SystemNetwork>(weak_from_this());
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, found, weak);
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer, GCancellable*) {
        // GIO's monitor lives as long as the process, and reports its
        // changes on the main context, the thread-default one of no thread
        // here.
        g_task_return_pointer(running, g_object_ref(g_network_monitor_get_default()), g_object_unref);
    });
}

void SystemNetwork::found(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::weak_ptr<SystemNetwork>> weak(static_cast<std::weak_ptr<SystemNetwork>*>(data));
    auto monitor = GObjectPtr<GNetworkMonitor>::adopt(static_cast<GNetworkMonitor*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
    auto self = weak->lock();
    if (!self || !monitor)
        return;
    self->m_monitor = std::move(monitor);
    self->m_changes = connectSignal(self->m_monitor.get(), "network-changed", changed, self.get());
}

bool SystemNetwork::isAvailable() const
{
    return !m_monitor || g_network_monitor_get_network_available(m_monitor.get());
}

void SystemNetwork::changed(GNetworkMonitor*, gboolean available, gpointer data)
{
    static_cast<SystemNetwork*>(data)->tell(available);
}

} // namespace corvala::ui
