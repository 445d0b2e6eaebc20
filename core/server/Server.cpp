#include "core/server/Server.h"

#include "core/base/Paths.h"
#include "core/base/Result.h"
#include "core/base/Translation.h"
#include "core/server/DatabaseStop.h"
#include "core/server/ErrorLog.h"
#include "core/server/LauncherEvent.h"
#include "core/server/LauncherMessage.h"
#include "core/server/LineBuffer.h"
#include "core/server/OutputReader.h"
#include "core/server/Spawn.h"
#include "core/server/TimeZone.h"
#include "core/server/WebServerStop.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/types.h>
#include <utility>

namespace corvala {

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

    // Tells what the message means, and remembers an error: the end of the
    // process that sent it is then not reported.
    void handle(LauncherMessage message);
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
        impl.fail(fill(tr("Could not make the folder {1}: {2}"), { logs.string(), g_strerror(error) }));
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
    // PHP-FPM gives itself a session of its own, which that does not reach.
    stopLeftoverWebServer(Paths::data() / "server");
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
            m_impl->handle(std::move(*message));
    }
    buffer.finishChunk();
}

void Server::Impl::handle(LauncherMessage message)
{
    std::optional<Event> event = launcherEvent(std::move(message));
    if (!event)
        return;
    if (std::holds_alternative<Failed>(*event))
        reportedFailure = true;
    deliver(std::move(*event));
}

} // namespace corvala
