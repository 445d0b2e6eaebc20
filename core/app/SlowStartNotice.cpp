/*
 * Keeps one line of text that is either empty or the overdue message. The timer begun by
 * startWaiting() sets it; stopWaiting(), called directly or through serverSaid(), cancels the
 * timer and empties it. Both go through setDetail(), which tells the owner.
 */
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

SlowStartNotice::~SlowStartNotice() = default;

void SlowStartNotice::startWaiting()
{
    setDetail({});
    // A negative delay becomes 0 here, as the conversion to unsigned would turn it into a very
    // long one.
    const auto interval = static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(0, m_delay.count()));
    m_timer.start(interval, [this] { setDetail(overdueText(Paths::logs())); });
}

void SlowStartNotice::stopWaiting()
{
    m_timer.cancel();
    setDetail({});
}

void SlowStartNotice::serverSaid(const Launcher::Event& event)
{
    if (settlesStart(event))
        stopWaiting();
}

bool SlowStartNotice::settlesStart(const Launcher::Event& event)
{
    // Names the events that leave a start open, so any other kind, including one added to
    // Launcher::Event later, ends the wait.
    return !std::holds_alternative<Launcher::Status>(event) && !std::holds_alternative<Launcher::BackupFailed>(event);
}

std::string SlowStartNotice::overdueText(const std::filesystem::path& logs)
{
    return fill(tr("This is taking longer than usual. The logs may say why: {1}"), { logs.string() });
}

void SlowStartNotice::setDetail(std::string detail)
{
    // A wait that ends before it is overdue sets empty over empty, and the owner hears nothing.
    if (detail == m_detail)
        return;
    m_detail = std::move(detail);
    if (m_changed)
        m_changed();
}

} // namespace corvala
