#include "core/server/Server.h"

#include "core/base/GObjectPtr.h"
#include "core/base/Paths.h"
#include "core/base/Result.h"
#include "core/base/Translation.h"
#include "core/server/LauncherMessage.h"
#include "core/server/LineBuffer.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvala {

namespace {

constexpr std::size_t readChunk = 64 * 1024;

// glibc 2.36 declares its pidfd wrappers without C linkage for C++, so the
// system calls are made directly.
int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int pidfd, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

std::string errnoText(int error)
{
    return g_strerror(error);
}

// A descriptor this code owns; closed when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

// The child's 0, 1 and 2 are wired by dup2; a source descriptor among them
// would be overwritten before it is used, which only happens when Corvala was
// itself started with a standard stream closed.
FileDescriptor aboveStandardStreams(FileDescriptor fd)
{
    if (fd.get() < 0 || fd.get() > 2)
        return fd;
    return FileDescriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

// The launcher's error output goes to logs/desktop-errors.log, appended after
// what earlier runs wrote. Nobody can act on a log that cannot be opened, so
// that case silently gives the null device (an invalid descriptor here).
//
// The log is rotated only here, at the start of a run, so that a run's lines
// are never split between two files or lost to a rotation while the launcher
// writes; a log that has reached the bound becomes the one older log.
FileDescriptor openErrorLog()
{
    const std::string path = (Paths::logs() / "desktop-errors.log").string();
    GStatBuf status;
    if (g_lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::uintmax_t>(status.st_size) >= Server::errorLogBound)
        ::rename(path.c_str(), (path + ".1").c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        // The creation mode passes through the umask; the file gets 0600 exactly.
        ::fchmod(fd, 0600);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    return aboveStandardStreams(FileDescriptor(fd));
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Result<Pipe> makeOutputPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Error { fill(tr("Could not make a pipe ({1})"), { errnoText(errno) }) };
    Pipe pipe { aboveStandardStreams(FileDescriptor(fds[0])), aboveStandardStreams(FileDescriptor(fds[1])) };
    if (pipe.read.get() < 0 || pipe.write.get() < 0)
        return Error { fill(tr("Could not make a pipe ({1})"), { errnoText(errno) }) };
    // Only the reading end is non-blocking: the launcher writes as usual.
    ::fcntl(pipe.read.get(), F_SETFL, ::fcntl(pipe.read.get(), F_GETFL) | O_NONBLOCK);
    return pipe;
}

struct LaunchRequest {
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingFolder;
    char** environment;
    int standardOutput;
    int standardError; // -1: the null device
};

// GSubprocess and g_spawn_*() have no way to put the child into a process
// group of its own except a child-setup function, which forces the fork path
// and runs our code between fork and exec; calling setpgid() from the parent
// instead races with the child's exec. posix_spawn() does it in the spawn
// itself (POSIX_SPAWN_SETPGROUP), and glibc's file actions give the working
// folder and the closing of every other descriptor, so the launch stays on the
// posix_spawn path with no code of ours in the child.
Result<pid_t> launch(const LaunchRequest& request)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);

    // The launcher starts with default signal dispositions and an empty signal
    // mask, whatever the toolkit set up in this process; an inherited ignored
    // SIGTERM would make every polite stop wait for the kill.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    posix_spawn_file_actions_adddup2(&actions, request.standardOutput, STDOUT_FILENO);
    if (request.standardError >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardError, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    // Nothing of Corvala's but the three streams reaches the launcher, not
    // even a descriptor some library opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(), request.environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // Worded like GLib's own spawn errors.
        // Translators: {1} is the program, {2} why it could not run.
        return Error { fill(tr("Failed to execute child process \u201c{1}\u201d ({2})"), { request.executable, errnoText(error) }) };
    }
    return pid;
}

// A time-zone database name: relative, made of the characters such names use,
// and present in the system's zone database.
bool isZoneName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        if (!g_ascii_isalnum(c) && c != '/' && c != '_' && c != '-' && c != '+')
            return false;
    }
    // Without a zone database on this system the name is taken on trust.
    if (!g_file_test("/usr/share/zoneinfo", G_FILE_TEST_IS_DIR))
        return true;
    return g_file_test(("/usr/share/zoneinfo/" + name).c_str(), G_FILE_TEST_IS_REGULAR);
}

// "Europe/Paris" from ":Europe/Paris", "/usr/share/zoneinfo/Europe/Paris" or
// "../usr/share/zoneinfo/Europe/Paris" (the usual /etc/localtime link).
std::string zoneNameFrom(std::string text)
{
    while (!text.empty() && g_ascii_isspace(text.back()))
        text.pop_back();
    if (!text.empty() && text.front() == ':')
        text.erase(0, 1);
    const std::string marker = "zoneinfo/";
    if (const auto at = text.rfind(marker); at != std::string::npos)
        text.erase(0, at + marker.size());
    // The "posix/" and "right/" trees carry the same names.
    for (const char* prefix : { "posix/", "right/" }) {
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, std::strlen(prefix));
    }
    return isZoneName(text) ? text : std::string();
}

} // namespace

// Reads the launcher's standard output on the main context. Its sink holds the
// server weakly, and the reader outlives the server: after the server is gone it keeps reading and
// dropping, so that a launcher that is still running never blocks on a full
// pipe, until the launcher closes its output.
class OutputReader : public std::enable_shared_from_this<OutputReader> {
public:
    using Sink = std::function<void(const char*, std::size_t)>;

    OutputReader(Sink sink, int fd)
        : m_sink(std::move(sink))
        , m_stream(GObjectPtr<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE)))
    {
        const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
        m_pipeCapacity = capacity > 0 ? static_cast<std::size_t>(capacity) : readChunk;
    }

    ~OutputReader() { close(); }

    void attach()
    {
        m_source = g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(m_stream.get()), nullptr);
        GPollableSourceFunc readable = [](GObject*, gpointer data) -> gboolean {
            // A local reference: the reader may be closed while it delivers.
            std::shared_ptr<OutputReader> reader = *static_cast<std::shared_ptr<OutputReader>*>(data);
            return reader->readOnce() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        };
        g_source_set_callback(m_source, G_SOURCE_FUNC(readable), new std::shared_ptr<OutputReader>(shared_from_this()),
            [](gpointer data) { delete static_cast<std::shared_ptr<OutputReader>*>(data); });
        // A listener that runs a modal loop while handling a line is called
        // from inside this source; output that arrives meanwhile must still be
        // read and handled then.
        g_source_set_can_recurse(m_source, TRUE);
        g_source_attach(m_source, nullptr);
    }

    // Reads what the pipe holds now. Called when the launcher has ended, so
    // that everything it wrote before its end is handled before the end is:
    // an error message then always comes before the exit. Everything the
    // launcher wrote fits in the pipe's capacity, which bounds the reading
    // even if something it started keeps writing.
    void drain()
    {
        std::shared_ptr<OutputReader> keep = shared_from_this();
        std::size_t budget = m_pipeCapacity;
        while (m_stream && budget > 0) {
            const std::size_t before = m_delivered;
            if (!readOnce() || m_delivered == before)
                return;
            budget -= std::min(budget, m_delivered - before);
        }
    }

private:
    // Answers whether to go on reading.
    bool readOnce()
    {
        if (!m_stream)
            return false;
        g_autoptr(GError) error = nullptr;
        const gssize count
            = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(m_stream.get()), m_chunk, sizeof m_chunk, nullptr, &error);
        if (count < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK))
            return true;
        if (count <= 0) {
            close();
            return false;
        }
        m_delivered += static_cast<std::size_t>(count);
        deliver(m_chunk, static_cast<std::size_t>(count));
        return true;
    }

    void deliver(const char* bytes, std::size_t length) { m_sink(bytes, length); }

    void close()
    {
        if (m_source) {
            GSource* source = std::exchange(m_source, nullptr);
            g_source_destroy(source);
            g_source_unref(source);
        }
        if (m_stream) {
            g_input_stream_close(m_stream.get(), nullptr, nullptr);
            m_stream.reset();
        }
    }

    Sink m_sink;
    GObjectPtr<GInputStream> m_stream;
    GSource* m_source = nullptr;
    std::size_t m_pipeCapacity = readChunk;
    std::size_t m_delivered = 0;
    // Server::append() copies a chunk before it handles any line, so a nested
    // read may reuse this storage.
    char m_chunk[readChunk];
};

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

// Stops a database server that the launcher left running, as PostgreSQL asks
// to be stopped: a fast shutdown (SIGINT: clients are disconnected and a
// checkpoint is written) first; an immediate one (SIGQUIT: the postmaster ends
// its server processes and quits, the next start recovers) when that has not
// ended it within the patience; and a kill when nothing else did. It owns
// itself through its main-context sources, so it goes on when the server that
// started it is gone, and it tells `done` once the database server has ended
// (or, should even the kill not end it, when the patience after that is up).
class DatabaseStop : public std::enable_shared_from_this<DatabaseStop> {
public:
    // Answers nothing when the cluster folder has no database server to stop.
    static std::shared_ptr<DatabaseStop> begin(
        const std::filesystem::path& cluster, std::chrono::milliseconds patience, std::function<void()> done)
    {
        FileDescriptor process = databaseServerOf(cluster);
        if (process.get() < 0 || pidfdSignal(process.get(), SIGINT) != 0)
            return nullptr;
        auto stop = std::shared_ptr<DatabaseStop>(new DatabaseStop(std::move(process), std::move(done)));
        stop->watch(patience);
        return stop;
    }

    ~DatabaseStop() { removeSources(); }

private:
    DatabaseStop(FileDescriptor process, std::function<void()> done)
        : m_process(std::move(process))
        , m_done(std::move(done))
    {
    }

    static std::shared_ptr<DatabaseStop>* hold(const std::shared_ptr<DatabaseStop>& stop)
    {
        return new std::shared_ptr<DatabaseStop>(stop);
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<DatabaseStop>*>(data); }

    void watch(std::chrono::milliseconds patience)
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

    // Answers whether to wait another round.
    bool escalate()
    {
        if (m_step < std::size(escalation)) {
            pidfdSignal(m_process.get(), escalation[m_step++]);
            return true;
        }
        m_timer = 0;
        finish();
        return false;
    }

    void finish()
    {
        std::shared_ptr<DatabaseStop> keep = shared_from_this();
        removeSources();
        if (std::function<void()> done = std::exchange(m_done, nullptr))
            done();
    }

    void removeSources()
    {
        if (m_ended)
            g_source_remove(std::exchange(m_ended, 0));
        if (m_timer)
            g_source_remove(std::exchange(m_timer, 0));
    }

    static constexpr int escalation[] = { SIGQUIT, SIGKILL };
    FileDescriptor m_process;
    std::function<void()> m_done;
    std::size_t m_step = 0;
    guint m_ended = 0;
    guint m_timer = 0;
};

struct Server::Impl {
    struct Process {
        // Tells this launch apart from every other one, also when the system
        // reuses the process id.
        std::uint64_t run;
        pid_t pid;
        // The end has been seen and is being handled.
        bool exited = false;
        std::shared_ptr<OutputReader> output;
        // A start asked for while the end is being handled, made once it has been.
        bool startWhenEnded = false;
    };

    Impl(Server& server, std::chrono::milliseconds grace)
        : owner(server)
        , gracePeriod(grace)
        , buffer(Server::maxLineLength)
    {
    }

    void deliver(Event event)
    {
        if (!owner.onEvent)
            return;
        // A copy: the listener may replace itself.
        auto listener = owner.onEvent;
        listener(event);
    }

    void fail(std::string text) { deliver(Failed { std::move(text) }); }

    void handle(LauncherMessage& message);
    void output(std::uint64_t fromRun, const char* bytes, std::size_t length)
    {
        // Output of an earlier launch that is still in flight after a restart
        // belongs to nobody; it must not run into the new launch's first line.
        if (fromRun == currentRun)
            owner.append(bytes, length);
    }
    void processEnded(std::uint64_t run, Termination termination);
    void endHandled(std::uint64_t run, Termination termination);
    void killIfStillRunning(std::uint64_t run);

    Server& owner;
    const std::chrono::milliseconds gracePeriod;
    std::optional<Process> process;
    LineBuffer buffer;
    std::function<void()> whenStopped;
    bool reportedFailure = false;
    std::uint64_t currentRun = 0;
};

std::shared_ptr<Server> Server::create(std::chrono::milliseconds gracePeriod)
{
    return std::shared_ptr<Server>(new Server(gracePeriod));
}

Server::Server(std::chrono::milliseconds gracePeriod)
    : m_impl(std::make_unique<Impl>(*this, gracePeriod))
{
}

Server::~Server() = default;

bool Server::isRunning() const
{
    return m_impl->process.has_value();
}

bool Server::reportedFailure() const
{
    return m_impl->reportedFailure;
}

void Server::start()
{
    Impl& impl = *m_impl;
    if (impl.process) {
        // What the ended launcher left is still being stopped; the new one
        // starts once that is done, on a free data folder.
        if (impl.process->exited)
            impl.process->startWhenEnded = true;
        return;
    }
    impl.buffer.clear();
    impl.reportedFailure = false;

    const std::filesystem::path logs = Paths::logs();
    if (g_mkdir_with_parents(logs.c_str(), 0700) != 0) {
        const int error = errno;
        impl.fail(fill(tr("Could not make the folder {1}: {2}"), { logs.string(), errnoText(error) }));
        return;
    }

    // Translators: {1} says why, as "Could not make a pipe (Too many open files)".
    const std::string launchFailure = tr("Corvala could not start: {1}");
    Result<Pipe> pipe = makeOutputPipe();
    if (!pipe) {
        impl.fail(fill(launchFailure, { pipe.error().description }));
        return;
    }
    FileDescriptor errorLog = openErrorLog();

    g_auto(GStrv) environment = g_get_environ();
    if (!g_environ_getenv(environment, "LANG"))
        environment = g_environ_setenv(environment, "LANG", "en_US.UTF-8", FALSE);

    const LaunchRequest request {
        Paths::php().string(),
        {
            (Paths::app() / "bin/desktop.php").string(),
            "--data",
            Paths::data().string(),
            "--postgres",
            Paths::postgres().string(),
            "--timezone",
            timeZoneIdentifier(),
        },
        Paths::app().string(),
        environment,
        pipe.value().write.get(),
        errorLog.get(),
    };
    Result<pid_t> launched = launch(request);
    pipe.value().write.reset();
    errorLog.reset();
    if (!launched) {
        impl.fail(fill(launchFailure, { launched.error().description }));
        return;
    }

    const std::uint64_t run = ++impl.currentRun;
    auto output = std::make_shared<OutputReader>(
        [weak = weak_from_this(), run](const char* bytes, std::size_t length) {
            if (std::shared_ptr<Server> server = weak.lock())
                server->m_impl->output(run, bytes, length);
        },
        pipe.value().read.release());
    impl.process = Impl::Process { run, launched.value(), false, output };
    output->attach();

    struct Watch {
        std::weak_ptr<Server> server;
        std::uint64_t run;
    };
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, launched.value(),
        [](GPid, gint waitStatus, gpointer data) {
            const auto* watch = static_cast<const Watch*>(data);
            if (std::shared_ptr<Server> server = watch->server.lock())
                server->m_impl->processEnded(watch->run, Termination::fromWaitStatus(waitStatus));
        },
        new Watch { weak_from_this(), run }, [](gpointer data) { delete static_cast<Watch*>(data); });
}

void Server::Impl::processEnded(std::uint64_t run, Termination termination)
{
    if (!process || process->run != run)
        return;
    process->exited = true;
    // Whatever is left in the launcher's group has nobody to stop it in order
    // any more, and would hold the data folder against the next start. The
    // group's id stays the launcher's process id, and no new process can get
    // that id while any member is left, so this reaches that group only; with
    // no member left it reaches nothing.
    ::kill(-process->pid, SIGKILL);
    // Hold the reader: the listeners below may run a nested main loop.
    std::shared_ptr<OutputReader> pending = process->output;
    pending->drain();
    if (!process || process->run != run)
        return;
    // A database server that the launcher started outside its group (pg_ctl
    // gives it a session of its own) and did not stop is stopped here, and
    // the end is handled once it has ended.
    const auto databasePatience = std::min<std::chrono::milliseconds>(gracePeriod, std::chrono::seconds(10));
    auto database = DatabaseStop::begin(Paths::data() / "postgres", databasePatience, [weak = owner.weak_from_this(), run, termination] {
        if (std::shared_ptr<Server> server = weak.lock())
            server->m_impl->endHandled(run, termination);
    });
    if (!database)
        endHandled(run, termination);
}

void Server::Impl::endHandled(std::uint64_t run, Termination termination)
{
    if (!process || process->run != run)
        return;
    const bool startAgain = process->startWhenEnded;
    process.reset();
    if (whenStopped) {
        std::function<void()> then = std::exchange(whenStopped, nullptr);
        then();
        return;
    }
    // A start asked for meanwhile (Try Again on an error message read while
    // the end was handled) replaces the report of this end.
    if (startAgain) {
        owner.start();
        return;
    }
    if (reportedFailure)
        return;
    deliver(Ended { termination });
}

void Server::stop(std::function<void()> then)
{
    Impl& impl = *m_impl;
    if (!isRunning()) {
        if (then)
            then();
        return;
    }
    impl.whenStopped = std::move(then);
    // An ended launcher's end is being handled; `then` follows that.
    if (impl.process->exited) {
        impl.process->startWhenEnded = false;
        return;
    }
    // The launcher stops what it started, in order.
    ::kill(impl.process->pid, SIGTERM);

    struct Timer {
        std::weak_ptr<Server> server;
        std::uint64_t run;
    };
    const auto interval = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, impl.gracePeriod.count()));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, interval,
        [](gpointer data) -> gboolean {
            const auto* timer = static_cast<const Timer*>(data);
            if (std::shared_ptr<Server> server = timer->server.lock())
                server->m_impl->killIfStillRunning(timer->run);
            return G_SOURCE_REMOVE;
        },
        new Timer { weak_from_this(), impl.process->run }, [](gpointer data) { delete static_cast<Timer*>(data); });
}

void Server::Impl::killIfStillRunning(std::uint64_t run)
{
    // Only the launch that this stop asked to end, and only while its end has
    // not been seen: a restarted launcher is never touched by an old timer.
    if (!process || process->run != run || process->exited)
        return;
    // The whole group: the launcher is past caring, and what it started must
    // not outlive it. Its group id is its process id.
    if (::kill(-process->pid, SIGKILL) != 0)
        ::kill(process->pid, SIGKILL);
}

void Server::append(const char* bytes, std::size_t length)
{
    if (!length)
        return;
    // Keeps this server alive should a listener drop the last owner.
    std::shared_ptr<Server> keep = weak_from_this().lock();
    LineBuffer& buffer = m_impl->buffer;
    buffer.push(bytes, length);
    // Each line is taken out of the buffer before it is handled, and the next
    // one is looked for afresh afterwards: a nested call from a listener cuts
    // and handles the lines after it, and this loop then finds none of them.
    while (std::optional<std::string_view> line = buffer.nextLine()) {
        std::optional<LauncherMessage> message = LauncherMessage::decode(*line);
        if (message)
            m_impl->handle(*message);
    }
    buffer.finishChunk();
}

void Server::Impl::handle(LauncherMessage& message)
{
    if (message.status.isString()) {
        deliver(Status { std::move(message.status.text) });
        return;
    }
    if (message.ready.kind == LauncherMessage::Field::Kind::True && message.url.isString()) {
        if (std::optional<URL> url = URL::parse(message.url.text)) {
            std::optional<URL> open = message.open.isString() ? URL::parse(message.open.text) : std::nullopt;
            std::optional<URL> network = message.network.isString() ? URL::parse(message.network.text) : std::nullopt;
            URL first = open ? std::move(*open) : *url;
            deliver(Ready { std::move(*url), std::move(first), std::move(network) });
            return;
        }
    }
    if (message.error.isString()) {
        reportedFailure = true;
        deliver(Failed { std::move(message.error.text) });
    }
}

std::string Server::timeZoneIdentifier()
{
    g_autoptr(GTimeZone) local = g_time_zone_new_local();
    if (local) {
        std::string name = zoneNameFrom(g_time_zone_get_identifier(local));
        if (!name.empty())
            return name;
    }
    g_autofree char* configured = nullptr;
    if (g_file_get_contents("/etc/timezone", &configured, nullptr, nullptr)) {
        std::string name = zoneNameFrom(configured);
        if (!name.empty())
            return name;
    }
    g_autofree char* link = g_file_read_link("/etc/localtime", nullptr);
    if (link) {
        std::string name = zoneNameFrom(link);
        if (!name.empty())
            return name;
    }
    return "UTC";
}

} // namespace corvala
