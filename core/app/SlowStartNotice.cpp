#include "core/app/SlowStartNotice.h"

#include "core/base/Paths.h"
#include "core/base/Translation.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace corvala {

SlowStartNotice::SlowStartNotice(std::chrono::milliseconds delay, std::function<void()> changed)
    : m_delay(delay)
    , m_changed(std::move(changed))
{
}

SlowStartNotice::~SlowStartNotice()
{
    cancelTimer();
}

void SlowStartNotice::startWaiting()
{
    cancelTimer();
    setDetail({});
    const auto interval = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, m_delay.count()));
    // The source dies with this object (see cancelTimer), so it may hold it plainly.
    m_timer = g_timeout_add(
        interval,
        [](gpointer data) -> gboolean {
            auto* notice = static_cast<SlowStartNotice*>(data);
            notice->m_timer = 0;
            notice->setDetail(overdueText(Paths::logs()));
            return G_SOURCE_REMOVE;
        },
        this);
}

void SlowStartNotice::stopWaiting()
{
    cancelTimer();
    setDetail({});
}

void SlowStartNotice::serverSaid(const Server::Event& event)
{
    if (settlesStart(event))
        stopWaiting();
}

bool SlowStartNotice::settlesStart(const Server::Event& event)
{
    return !std::holds_alternative<Server::Status>(event) && !std::holds_alternative<Server::BackupFailed>(event);
}

std::string SlowStartNotice::overdueText(const std::filesystem::path& logs)
{
    return fill(tr("This is taking longer than usual. The logs may say why: {1}"), { logs.string() });
}

void SlowStartNotice::cancelTimer()
{
    if (m_timer)
        g_source_remove(std::exchange(m_timer, 0));
}

void SlowStartNotice::setDetail(std::string detail)
{
    if (detail == m_detail)
        return;
    m_detail = std::move(detail);
    if (m_changed)
        m_changed();
}

} // namespace corvala
