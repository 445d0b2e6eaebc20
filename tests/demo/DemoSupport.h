#pragma once

#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _SoupSession SoupSession;

namespace corvala::testing::demo {

// The staged package: app/, php/php and postgres/bin.
std::filesystem::path resources();

// Runs PHP code as `php -r` does, with the package's interpreter, the
// arguments in $argv[1] onwards, and answers what it printed, read as JSON
// (discarded when it is none, or when PHP could not be run).
nlohmann::json runPhp(const std::string& code, const std::vector<std::string>& arguments);

// The local addresses ("127.0.0.1", "0.0.0.0", "::", ...) on which something
// listens on this TCP port, from /proc/net/tcp and tcp6.
std::vector<std::string> listeningAddresses(int port);

// The pid in the cluster's postmaster.pid, if the file exists.
std::optional<pid_t> postmasterPid(const std::filesystem::path& data);

// Whether any of the process's open sockets is a TCP socket.
bool hasTcpSocket(pid_t pid);

// Live PostgreSQL processes working in the data folder's cluster (their
// working folder is the cluster's), the postmaster and its helpers alike.
std::vector<pid_t> clusterProcesses(const std::filesystem::path& data);

// Live nginx and PHP-FPM processes of the data folder's web server (their
// working folder is its server/), masters and workers alike.
std::vector<pid_t> webServerProcesses(const std::filesystem::path& data);

// The process id that a pid file names, if it names one.
std::optional<pid_t> pidInFile(const std::filesystem::path& file);

// The most memory the process has held (its peak resident size), in bytes.
size_t peakMemory(pid_t pid);

// The path and query of an address: "/setup?key=..." of "http://127.0.0.1:8080/setup?key=...".
std::string pathOf(const std::string& url);

// Sends the head of a request to 127.0.0.1:port, then up to bodyBytes of its
// body for as long as the server takes them and has not answered; answers
// the head of the response ("" when none came). A chunked body is sent in
// chunks of 64 KiB.
std::string requestWithBody(int port, const std::string& head, size_t bodyBytes, bool chunked = false);

// Sends one raw HTTP request to address:port and answers the whole response
// as text ("" when the connection failed), so that a test can send a Host
// header of its choice.
std::string rawRequest(const std::string& address, int port, const std::string& request);

// The status code of a raw response, or 0.
unsigned statusOf(const std::string& response);

// An IPv4 address of this computer outside the loopback network, if it has one.
std::optional<std::string> nonLoopbackAddress();

// Writes settings.env into the data folder.
void writeSettings(const std::filesystem::path& data, const std::string& text);

// One run of the launcher, started the way Corvala starts it (a process group
// of its own, empty standard input, standard error appended to the log).
class Launcher {
public:
    explicit Launcher(std::filesystem::path data, std::vector<std::string> phpOptions = {});
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    pid_t pid() const { return m_pid; }
    // Reads what arrived; answers the messages so far.
    const std::vector<nlohmann::json>& messages();
    // Waits for a message with "ready" or "error"; answers it, or null on time-out.
    nlohmann::json waitForOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The "status" texts in order.
    std::vector<std::string> statuses();
    // Waits for the process to end; answers its wait status.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void signal(int number);
    // Corvala's last resort: SIGKILL to the launcher's whole process group.
    void killGroup();
    // SIGKILL to the launcher alone, as the out-of-memory killer sends it:
    // what it started lives on.
    void killAlone();
    std::string errorLog() const;

private:
    void read();

    std::filesystem::path m_data;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    std::vector<nlohmann::json> m_messages;
    bool m_reaped = false;
    bool m_killed = false;
};

struct Response {
    unsigned status = 0;
    std::string body;
    std::multimap<std::string, std::string> headers; // names lower-cased
    std::string header(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
};

// An HTTP client with a cookie jar, talking to 127.0.0.1 only; redirects are
// not followed, so tests see them.
class Browser {
public:
    explicit Browser(int port);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    Response get(const std::string& path);
    Response post(const std::string& path, const std::map<std::string, std::string>& fields);
    Response upload(const std::string& path, const std::map<std::string, std::string>& fields, const std::string& fileName,
        const std::string& contents);
    // The value of the hidden form token on the page.
    static std::string csrf(const std::string& page);
    std::string cookie(const std::string& name) const;

private:
    std::string url(const std::string& path) const;
    int m_port;
    SoupSession* m_session;
};

} // namespace corvala::testing::demo
