#include "ui/settings/RedrawScheduler.h"

namespace corvala::ui {

RedrawScheduler::RedrawScheduler(Observable& model, std::function<void()> redraw)
    : m_model(model)
    , m_redraw(std::move(redraw))
{
    m_token = m_model.observe([this] {
        if (!m_idle)
            m_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &RedrawScheduler::run, this, nullptr);
    });
}

RedrawScheduler::~RedrawScheduler()
{
    m_model.unobserve(m_token);
    // The source points at this scheduler; it must not outlive it.
    g_clear_handle_id(&m_idle, g_source_remove);
}

gboolean RedrawScheduler::run(gpointer self)
{
    auto* scheduler = static_cast<RedrawScheduler*>(self);
    // A redraw that writes the model asks for the next one afresh.
    scheduler->m_idle = 0;
    scheduler->m_redraw();
    return G_SOURCE_REMOVE;
}

} // namespace corvala::ui
