#pragma once

#include "core/base/Timeout.h"
#include "core/server/Launcher.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace corvala {

// Tells the user that a start of the local server is taking longer than
// usual, so that a launcher that never reports ready does not leave a spinner
// with nothing else to go on. A wait begins when the launcher is started and
// ends with its ready, its failure or its end, or when the controller stops
// waiting (a quit); once a wait has lasted the delay, detail() holds the line
// the cover shows under its status until the wait ends. Main thread only; the
// timer runs on the GLib default main context.
class SlowStartNotice {
public:
    static constexpr std::chrono::milliseconds productDelay { 60000 };

    // `changed` is told whenever detail() changes.
    SlowStartNotice(std::chrono::milliseconds delay, std::function<void()> changed);
    ~SlowStartNotice();
    SlowStartNotice(const SlowStartNotice&) = delete;
    SlowStartNotice& operator=(const SlowStartNotice&) = delete;

    // Begins a wait (again, from its start, if one was under way).
    void startWaiting();
    void stopWaiting();
    // Ends the wait on an event that settles the start.
    void serverSaid(const Launcher::Event& event);

    // The line under the cover's status: empty while nothing is overdue.
    const std::string& detail() const { return m_detail; }

    // Whether the event settles a start: a ready, a failure or an end does; a
    // progress status does not.
    static bool settlesStart(const Launcher::Event& event);
    // The line shown once a start is overdue, naming the logs folder.
    static std::string overdueText(const std::filesystem::path& logs);

private:
    void setDetail(std::string detail);

    const std::chrono::milliseconds m_delay;
    std::function<void()> m_changed;
    Timeout m_timer;
    std::string m_detail;
};

} // namespace corvala
