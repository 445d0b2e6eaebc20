#include "core/server/DatabaseStop.h"

#include <glib-unix.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace corvala {

namespace {

constexpr int escalation[] = { SIGQUIT, SIGKILL };

std::shared_ptr<DatabaseStop>* hold(const std::shared_ptr<DatabaseStop>& stop)
{
    return new std::shared_ptr<DatabaseStop>(stop);
}

void release(gpointer data)
{
    delete static_cast<std::shared_ptr<DatabaseStop>*>(data);
}

} // namespace

// The database server of a data folder, found through the postmaster.pid that
// PostgreSQL keeps in its cluster folder: the first line is the postmaster's
// process id, the second its cluster folder. The file may be stale and the
// number may since have gone to an unrelated process, so the process must
// really run in that folder (a postmaster works in its cluster folder) before
// anything is sent to it. It is held by a process descriptor, opened before
// the check, so that a signal can only ever reach the process that was
// checked. Answers an invalid descriptor when no such server runs.
FileDescriptor databaseServerOf(const std::filesystem::path& cluster)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(cluster, error);
    if (error)
        return {};
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents((folder / "postmaster.pid").c_str(), &contents, &length, nullptr))
        return {};
    const std::string_view text(contents, length);
    const std::string_view first = text.substr(0, text.find('\n'));
    const std::string_view rest = first.size() < text.size() ? text.substr(first.size() + 1) : std::string_view();
    const std::string_view second = rest.substr(0, rest.find('\n'));
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(first.data(), first.data() + first.size(), pid);
    if (parsed != std::errc() || end != first.data() + first.size() || pid <= 1)
        return {};
    const std::filesystem::path named = std::filesystem::canonical(std::filesystem::path(second), error);
    if (error || named != folder)
        return {};

    FileDescriptor process(pidfdOpen(pid));
    if (process.get() < 0)
        return {};
    g_autofree char* workingFolder = g_file_read_link(("/proc/" + std::to_string(pid) + "/cwd").c_str(), nullptr);
    if (!workingFolder || std::filesystem::path(workingFolder) != folder)
        return {};
    // The process checked above is the one the descriptor holds only while
    // that one has not ended: its number is not reused before then.
    if (pidfdSignal(process.get(), 0) != 0)
        return {};
    return process;
}

std::shared_ptr<DatabaseStop> DatabaseStop::begin(
    const std::filesystem::path& cluster, std::chrono::milliseconds patience, std::function<void()> done)
{
    FileDescriptor process = databaseServerOf(cluster);
    if (process.get() < 0 || pidfdSignal(process.get(), SIGINT) != 0)
        return nullptr;
    auto stop = std::shared_ptr<DatabaseStop>(new DatabaseStop(std::move(process), std::move(done)));
    stop->watch(patience);
    return stop;
}

DatabaseStop::DatabaseStop(FileDescriptor process, std::function<void()> done)
    : m_process(std::move(process))
    , m_done(std::move(done))
{
}

DatabaseStop::~DatabaseStop()
{
    removeSources();
}

void DatabaseStop::watch(std::chrono::milliseconds patience)
{
    // A process descriptor reads as ready once its process has ended.
    m_ended = g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, m_process.get(), G_IO_IN,
        [](gint, GIOCondition, gpointer data) -> gboolean {
            std::shared_ptr<DatabaseStop> stop = *static_cast<std::shared_ptr<DatabaseStop>*>(data);
            stop->m_ended = 0;
            stop->finish();
            return G_SOURCE_REMOVE;
        },
        hold(shared_from_this()), release);
    m_timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::chrono::milliseconds::rep>(1, patience.count())),
        [](gpointer data) -> gboolean {
            std::shared_ptr<DatabaseStop> stop = *static_cast<std::shared_ptr<DatabaseStop>*>(data);
            return stop->escalate() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        hold(shared_from_this()), release);
}

bool DatabaseStop::escalate()
{
    if (m_step < std::size(escalation)) {
        pidfdSignal(m_process.get(), escalation[m_step++]);
        return true;
    }
    m_timer = 0;
    finish();
    return false;
}

void DatabaseStop::finish()
{
    std::shared_ptr<DatabaseStop> keep = shared_from_this();
    removeSources();
    if (std::function<void()> done = std::exchange(m_done, nullptr))
        done();
}

void DatabaseStop::removeSources()
{
    if (m_ended)
        g_source_remove(std::exchange(m_ended, 0));
    if (m_timer)
        g_source_remove(std::exchange(m_timer, 0));
}

} // namespace corvala
