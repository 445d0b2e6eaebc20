#include "core/server/WebServerStop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace corvala {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;
using testing::writeFile;

// A throwaway process: /bin/sleep under the given program name, working in
// the given folder, as PHP-FPM works in the data folder's server/.
pid_t sleeper(const std::filesystem::path& program, const std::filesystem::path& folder)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) == 0)
            ::execl(program.c_str(), program.filename().c_str(), "60", nullptr);
        ::_exit(127);
    }
    return pid;
}

// The signal that ended the child, 0 if it is still running after a while.
int endingSignal(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return 0;
}

// Only the launcher's PHP-FPM is stopped: a process of that name working in
// server/ and named by php-fpm.pid. A pid file that names anything else, a
// process that ended, or no number at all gets no signal sent.
TEST(WebServerStop, EndsOnlyAPhpFpmWorkingInTheServerFolder)
{
    TemporaryFolder folder;
    const auto server = folder.path() / "server";
    const auto elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directories(server);
    std::filesystem::create_directories(elsewhere);
    const auto fpm = folder.path() / "php-fpm8.2";
    std::filesystem::copy_file("/bin/sleep", fpm);
    std::filesystem::permissions(fpm, std::filesystem::perms(0755));

    struct Case {
        const char* name;
        std::filesystem::path program;
        std::filesystem::path workingFolder;
        bool stopped;
    };
    const Case cases[] = {
        { "the launcher's PHP-FPM", fpm, server, true },
        { "a PHP-FPM of another folder", fpm, elsewhere, false },
        { "another program in the folder", "/bin/sleep", server, false },
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        pid_t pid = sleeper(sample.program, sample.workingFolder);
        ASSERT_GT(pid, 0);
        writeFile(server / "php-fpm.pid", std::to_string(pid) + "\n", 0600);
        ASSERT_TRUE(testing::runUntil(
            [&] {
                std::error_code ignored;
                return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).filename()
                    == sample.program.filename();
            },
            5s));
        EXPECT_EQ(stopLeftoverWebServer(server), sample.stopped);
        EXPECT_EQ(endingSignal(pid), sample.stopped ? SIGTERM : 0);
    }
    for (const char* text : { "", "x\n", "1\n", "99999999\n" }) {
        writeFile(server / "php-fpm.pid", text, 0600);
        EXPECT_FALSE(stopLeftoverWebServer(server)) << text;
    }
    std::filesystem::remove(server / "php-fpm.pid");
    EXPECT_FALSE(stopLeftoverWebServer(server));
    EXPECT_FALSE(stopLeftoverWebServer(folder.path() / "missing"));
}

} // namespace
} // namespace corvala
