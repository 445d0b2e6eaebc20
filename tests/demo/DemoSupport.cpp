/*
 * Drives the packaged application from outside and observes it as the operating system and a
 * browser would. Launcher starts the PHP launcher as a child process, turns its output lines into
 * JSON messages and ends it again. The process and socket helpers read /proc to find out what runs
 * and who listens. Browser keeps one cookie session for ordinary requests, while the raw socket
 * functions send bytes that an HTTP library would refuse or tidy up. A launcher is collected with
 * waitpid once, and m_reaped then keeps later signals from its process id.
 */
#include "tests/demo/DemoSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <ifaddrs.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace corvala::testing::demo {

// The environment variable wins over the path compiled in under the same name, and an empty
// variable counts as unset.
std::filesystem::path resources()
{
    const char* override = std::getenv("CORVALA_DEMO_RESOURCES");
    return override && *override ? std::filesystem::path(override) : std::filesystem::path(CORVALA_DEMO_RESOURCES);
}

// The code must print exactly one JSON document. A PHP that cannot be started gives a null value
// and output that does not parse gives a discarded one, so neither case throws.
nlohmann::json runPhp(const std::string& code, const std::vector<std::string>& arguments)
{
    const std::string php = (resources() / "php" / "php").string();
    // These pointers borrow from php, code and arguments, which all outlive the synchronous call
    // below.
    std::vector<const char*> argv { php.c_str(), "-r", code.c_str() };
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    g_autofree char* out = nullptr;
    int status = 0;
    if (!g_spawn_sync(
            nullptr, const_cast<char**>(argv.data()), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status, nullptr))
        return {};
    return nlohmann::json::parse(out ? out : "", nullptr, false);
}

namespace {

// The kernel prints each 32-bit word of an address as a number in host order, so storing the
// parsed number back restores the network bytes. On a little-endian machine 0100007F becomes the
// bytes 7F 00 00 01, which is 127.0.0.1.
std::string hexAddress(const std::string& hex)
{
    if (hex.size() == 8) {
        in_addr address {};
        address.s_addr = static_cast<in_addr_t>(std::stoul(hex, nullptr, 16));
        char text[INET_ADDRSTRLEN];
        return ::inet_ntop(AF_INET, &address, text, sizeof text);
    }
    in6_addr address {};
    // An IPv6 address is four such words of eight digits, each converted by itself. Reading all 32
    // digits as one number would put the bytes in the wrong order.
    for (int word = 0; word < 4; ++word) {
        uint32_t value = static_cast<uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
        std::memcpy(&address.s6_addr[word * 4], &value, 4);
    }
    char text[INET6_ADDRSTRLEN];
    return ::inet_ntop(AF_INET6, &address, text, sizeof text);
}

// Calls back with (local address, local port, state, inode) for each TCP socket.
template <typename Callback> void eachTcpSocket(Callback callback)
{
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        std::ifstream in(table);
        std::string line;
        // The first line holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            auto colon = local.find(':');
            if (colon == std::string::npos)
                continue;
            // The port is hexadecimal too, but already in reading order: 1F90 is 8080.
            callback(hexAddress(local.substr(0, colon)), std::stoi(local.substr(colon + 1), nullptr, 16), state, inode);
        }
    }
}

} // namespace

// Gives one entry for each listening socket on the port, IPv4 before IPv6, and an empty list when
// nobody listens.
std::vector<std::string> listeningAddresses(int port)
{
    std::vector<std::string> addresses;
    eachTcpSocket([&](const std::string& address, int localPort, const std::string& state, const std::string&) {
        // 0A is the kernel's code for the LISTEN state; without this test, established connections
        // on the same port would count as well.
        if (localPort == port && state == "0A")
            addresses.push_back(address);
    });
    return addresses;
}

// PostgreSQL writes its process id on the first line of this file. The file can outlast the
// process, so a caller still has to check that the process is alive.
std::optional<pid_t> postmasterPid(const std::filesystem::path& data)
{
    std::ifstream in(data / "postgres" / "postmaster.pid");
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0)
        return std::nullopt;
    return pid;
}

// Collects the inode numbers of the process's open sockets and looks for them in the TCP tables.
// Unix sockets are collected too but match nothing there. A process whose descriptor folder cannot
// be opened gives false.
bool hasTcpSocket(pid_t pid)
{
    std::vector<std::string> inodes;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
        // The link reads like "socket:[12345]": 8 characters come before the number, and 14 - 9
        // leaves its 5 digits without the closing bracket.
        if (target.starts_with("socket:["))
            inodes.push_back(target.substr(8, target.size() - 9));
    }
    bool found = false;
    eachTcpSocket([&](const std::string&, int, const std::string&, const std::string& inode) {
        for (const auto& ours : inodes)
            found = found || ours == inode;
    });
    return found;
}

namespace {

// Live processes whose working folder is the given one and whose program's
// name is one of those given.
std::vector<pid_t> processesWorkingIn(const std::filesystem::path& folder, const std::vector<std::string>& programs)
{
    std::error_code ignored;
    // The cwd links in /proc hold resolved paths, so the folder has to be resolved as well before
    // the two can be equal.
    auto wanted = std::filesystem::canonical(folder, ignored);
    std::vector<pid_t> found;
    // A link that cannot be read also gives an empty path, which would equal an empty wanted
    // folder.
    if (wanted.empty())
        return found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        auto name = entry.path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end, or belong to another user, while the list is walked. Its links then
        // read as empty paths and it is passed over instead of throwing.
        std::error_code unreadable;
        auto working = std::filesystem::read_symlink(entry.path() / "cwd", unreadable);
        auto executable = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
        if (working == wanted && std::find(programs.begin(), programs.end(), executable.filename().string()) != programs.end()
            && processAlive(std::stoi(name)))
            found.push_back(std::stoi(name));
    }
    return found;
}

} // namespace

std::vector<pid_t> clusterProcesses(const std::filesystem::path& data)
{
    return processesWorkingIn(data / "postgres", { "postgres" });
}

std::vector<pid_t> webServerProcesses(const std::filesystem::path& data)
{
    return processesWorkingIn(data / "server", { "nginx", "php-fpm8.2" });
}

// The digit test comes first because stoi throws on text that does not begin with a number. What
// follows the number, such as a line feed, is ignored.
std::optional<pid_t> pidInFile(const std::filesystem::path& file)
{
    auto text = readFile(file);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    return static_cast<pid_t>(std::stoi(text));
}

// Gives the highest resident memory so far in bytes, or 0 when the status has no such line. The
// kernel counts in kB, so "VmHWM: 2048 kB" becomes 2097152.
size_t peakMemory(pid_t pid)
{
    std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

std::string pathOf(const std::string& url)
{
    auto start = url.find('/', url.find("://") + 3);
    return start == std::string::npos ? "/" : url.substr(start);
}

// Sends the head, then filler until bodyBytes are out or the server reacts, and returns the
// answer's headers with whatever arrived beside them. The head must bring its own blank line. The
// framing counts towards bodyBytes, the last send may go past it, and no closing chunk is sent. A
// failed connection gives an empty string.
std::string requestWithBody(int port, const std::string& head, size_t bodyBytes, bool chunked)
{
    int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    std::string response;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0
        || ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
        ::close(connection);
        return response;
    }
    // A chunk of the body, framed as HTTP/1.1's chunked coding frames it when asked.
    const std::string chunk = chunked ? "10000\r\n" + std::string(64 * 1024, 'x') + "\r\n" : std::string(64 * 1024, 'x');
    size_t sent = 0;
    // Where the next send continues within the chunk, since the kernel may take only a part of it;
    // starting over would break the chunked framing.
    size_t offset = 0;
    char buffer[4096];
    // Until the server answers, refuses more or the body is out.
    while (sent < bodyBytes) {
        // Waiting for both directions lets an early answer, such as a refusal of a large body,
        // stop the upload. A second without any event stops it too.
        pollfd wait { connection, POLLIN | POLLOUT, 0 };
        if (::poll(&wait, 1, 1000) <= 0 || (wait.revents & (POLLIN | POLLERR | POLLHUP)))
            break;
        auto count = ::send(connection, chunk.data() + offset, chunk.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        // EAGAIN means that the buffer is full again, so the loop goes back to waiting. Other
        // errors end the sending, but an answer is still looked for below.
        if (count < 0 && errno != EAGAIN)
            break;
        if (count > 0) {
            // A chunk sent to its end wraps to 0: without framing, offset 65000 plus 536 bytes is
            // 65536, and the next send begins a new chunk.
            offset = (offset + static_cast<size_t>(count)) % chunk.size();
            sent += static_cast<size_t>(count);
        }
    }
    pollfd wait { connection, POLLIN, 0 };
    // The 5 seconds limit each silence, not the whole answer.
    while (::poll(&wait, 1, 5000) > 0) {
        auto count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        response.append(buffer, static_cast<size_t>(count));
        // The status line and the headers are enough.
        if (response.find("\r\n\r\n") != std::string::npos)
            break;
    }
    ::close(connection);
    return response;
}

// Sends the request byte for byte to an IPv4 address and reads until the server closes. A request
// that leaves the connection open therefore costs the 20 seconds of the receive limit before the
// collected answer is returned. A failed connection gives an empty string.
std::string rawRequest(const std::string& address, int port, const std::string& request)
{
    int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    timeval limit { 20, 0 };
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string response;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0
        && ::send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char chunk[4096];
        ssize_t count;
        while ((count = ::recv(connection, chunk, sizeof chunk, 0)) > 0)
            response.append(chunk, static_cast<size_t>(count));
    }
    ::close(connection);
    return response;
}

// "HTTP/1.1 404 Not Found" gives 404. An empty or malformed answer gives 0, which is no HTTP
// status.
unsigned statusOf(const std::string& response)
{
    std::smatch match;
    static const std::regex statusLine(R"(^HTTP/1\.[01] (\d{3}) )");
    return std::regex_search(response, match, statusLine) ? static_cast<unsigned>(std::stoul(match[1].str())) : 0;
}

std::optional<std::string> nonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* item = list; item && !found; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
            continue;
        auto address = reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN];
        found = ::inet_ntop(AF_INET, &address, text, sizeof text);
    }
    ::freeifaddrs(list);
    return found;
}

void writeSettings(const std::filesystem::path& data, const std::string& text)
{
    writeFile(data / "settings.env", text, 0600);
}

// Starts the launcher with its standard output on a pipe and its errors in a log file, and returns
// without waiting for it to be ready; waitForOutcome does that.
Launcher::Launcher(std::filesystem::path data, std::vector<std::string> phpOptions)
    : m_data(std::move(data))
{
    std::filesystem::create_directories(m_data / "logs");
    // Sets the mode to exactly 0700, whatever the umask or an earlier run left on the folder.
    std::filesystem::permissions(m_data, std::filesystem::perms::owner_all);
    auto root = resources();
    std::vector<std::string> arguments { (root / "php" / "php").string() };
    // PHP's own options must stand before the script, because what follows the script's name is
    // passed to the script.
    arguments.insert(arguments.end(), phpOptions.begin(), phpOptions.end());
    for (const std::string& argument : { (root / "app" / "bin" / "desktop.php").string(), std::string("--data"), m_data.string(),
             std::string("--postgres"), (root / "postgres" / "bin").string(), std::string("--timezone"), std::string("Europe/Paris") })
        arguments.push_back(argument);
    // Filled only once arguments is complete, as a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipe[2];
    // Close-on-exec keeps both original ends out of the child. The copy that dup2 makes on
    // descriptor 1 does not inherit the flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::string errors = (m_data / "logs" / "desktop-errors.log").string();
    std::string folder = (root / "app").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so a relative log path is opened before the
    // folder changes.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child leads a new process group whose id is its own process id, which is what lets
    // killGroup reach it together with its children.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    int failed = ::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe[1]);
    if (failed)
        throw std::runtime_error("could not start the launcher");
    // Non-blocking, so that read() takes what is there and returns instead of waiting for the
    // launcher's next line.
    m_output = pipe[0];
    ::fcntl(m_output, F_SETFL, O_NONBLOCK);
}

// Asks with SIGTERM first and allows 30 seconds for an orderly stop. The pipe is closed last
// because waitForExit still reads from it.
Launcher::~Launcher()
{
    // A test that failed half-way must not leave a database running.
    if (!m_reaped) {
        signal(SIGTERM);
        if (!waitForExit(std::chrono::seconds(30)))
            killGroup();
    }
    // A test that kills the launcher on purpose leaves its database to the next run.
    if (auto pid = postmasterPid(m_data); pid && processAlive(*pid) && !m_killed)
        ::kill(*pid, SIGKILL);
    if (m_output >= 0)
        ::close(m_output);
}

// Moves everything the pipe holds into m_buffer, then cuts off the complete lines.
void Launcher::read()
{
    char chunk[4096];
    ssize_t count;
    while (m_output >= 0 && (count = ::read(m_output, chunk, sizeof chunk)) > 0)
        m_buffer.append(chunk, static_cast<size_t>(count));
    size_t end;
    // A line that has only partly arrived stays in the buffer: after "{}\n{\"re" one message is
    // stored and {"re waits for the next call.
    while ((end = m_buffer.find('\n')) != std::string::npos) {
        auto line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        auto message = nlohmann::json::parse(line, nullptr, false);
        // Every line the launcher writes is a message; anything else is a fault.
        m_messages.push_back(message.is_object() ? message : nlohmann::json { { "unparsable", line } });
    }
}

// The reference is to the live list, which the next call may extend, so iterators into it do not
// outlast that call.
const std::vector<nlohmann::json>& Launcher::messages()
{
    read();
    return m_messages;
}

// Searches from the first message each time, so an outcome that arrived before the call is found
// as well. The result is null when none came in time.
nlohmann::json Launcher::waitForOutcome(std::chrono::milliseconds timeout)
{
    nlohmann::json outcome;
    runUntil(
        [&] {
            for (const auto& message : messages()) {
                if (message.contains("ready") || message.contains("error")) {
                    outcome = message;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return outcome;
}

std::vector<std::string> Launcher::statuses()
{
    std::vector<std::string> texts;
    for (const auto& message : messages()) {
        if (message.contains("status"))
            texts.push_back(message["status"].get<std::string>());
    }
    return texts;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its relatives, or nothing if
// the launcher still runs. It can succeed once, since a collected child cannot be waited for
// again.
std::optional<int> Launcher::waitForExit(std::chrono::milliseconds timeout)
{
    int status = 0;
    bool ended = runUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout);
    if (!ended)
        return std::nullopt;
    // From here on the system may give the process id to another process, so signal and both kill
    // methods do nothing once this is set.
    m_reaped = true;
    // Fetches the last lines, written between the previous read and the exit.
    read();
    return status;
}

void Launcher::signal(int number)
{
    if (!m_reaped)
        ::kill(m_pid, number);
}

// The negative id addresses the whole group, so children that stayed in it die too. The waitpid
// may block because SIGKILL cannot be ignored. m_killed tells the destructor that the end was
// forced.
void Launcher::killGroup()
{
    if (m_reaped)
        return;
    ::kill(-m_pid, SIGKILL);
    m_killed = true;
    int status;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
}

// Kills the launcher without its group, so its children get no signal and keep running, as after a
// crash.
void Launcher::killAlone()
{
    if (m_reaped)
        return;
    ::kill(m_pid, SIGKILL);
    m_killed = true;
    int status;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
}

// Takes the launcher's log whole but only the last 3000 bytes of the database's, to keep a failure
// message readable.
std::string Launcher::errorLog() const
{
    auto database = readFile(m_data / "logs" / "postgres.log");
    if (database.size() > 3000)
        database.erase(0, database.size() - 3000);
    return "\ndesktop-errors.log:\n" + readFile(m_data / "logs" / "desktop-errors.log") + "\npostgres.log (end):\n" + database;
}

// send stores the names in lower case, so ask for "location", not "Location". A missing header and
// an empty one both give an empty string.
std::string Response::header(const std::string& name) const
{
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

// For headers that may be repeated, such as set-cookie, where header would return a single value.
std::vector<std::string> Response::all(const std::string& name) const
{
    std::vector<std::string> values;
    auto [from, to] = headers.equal_range(name);
    for (auto it = from; it != to; ++it)
        values.push_back(it->second);
    return values;
}

Browser::Browser(int port)
    : m_port(port)
    , m_session(soup_session_new())
{
    // The jar carries cookies from one answer to the next request, so a login lasts as long as
    // this Browser and is not shared with another.
    soup_session_add_feature_by_type(m_session, SOUP_TYPE_COOKIE_JAR);
    soup_session_set_timeout(m_session, 20);
}

Browser::~Browser()
{
    g_object_unref(m_session);
}

std::string Browser::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

namespace {

// Takes over the caller's reference to the message and releases it on both ways out. It throws
// when no answer was obtained; an answer such as 404 or 500 is returned like any other.
Response send(SoupSession* session, SoupMessage* message)
{
    // Redirects are not followed, so a test sees the 3xx status and its location header
    // themselves.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) body = soup_session_send_and_read(session, message, nullptr, &error);
    Response response;
    if (!body) {
        g_object_unref(message);
        throw std::runtime_error(std::string("request failed: ") + error->message);
    }
    response.status = soup_message_get_status(message);
    gsize size = 0;
    auto data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // An empty body may come as a null pointer, which assign must not be given.
    response.body.assign(data ? data : "", size);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        g_autofree char* lower = g_ascii_strdown(name, -1);
        response.headers.emplace(lower, value);
    }
    g_object_unref(message);
    return response;
}

} // namespace

Response Browser::get(const std::string& path)
{
    return send(m_session, soup_message_new("GET", url(path).c_str()));
}

Response Browser::post(const std::string& path, const std::map<std::string, std::string>& fields)
{
    // The table borrows the strings of fields and has no free functions, so dropping it leaves
    // them alone.
    GHashTable* form = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : fields)
        g_hash_table_insert(form, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    char* encoded = soup_form_encode_hash(form);
    g_hash_table_unref(form);
    // The message takes ownership of encoded, which is why it is not freed here.
    return send(m_session, soup_message_new_from_encoded_form("POST", url(path).c_str(), encoded));
}

// Sends the fields first and then the contents as a form part named "file", with their exact size,
// so zero bytes survive.
Response Browser::upload(
    const std::string& path, const std::map<std::string, std::string>& fields, const std::string& fileName, const std::string& contents)
{
    SoupMultipart* multipart = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
    for (const auto& [name, value] : fields)
        soup_multipart_append_form_string(multipart, name.c_str(), value.c_str());
    g_autoptr(GBytes) bytes = g_bytes_new(contents.data(), contents.size());
    soup_multipart_append_form_file(multipart, "file", fileName.c_str(), "application/octet-stream", bytes);
    SoupMessage* message = soup_message_new_from_multipart(url(path).c_str(), multipart);
    soup_multipart_free(multipart);
    return send(m_session, message);
}

// Finds the token in a page fetched before, for use as a field of the next post. The attributes
// must stand in this order with a lower-case hexadecimal value; otherwise the result is empty.
std::string Browser::csrf(const std::string& page)
{
    std::smatch match;
    static const std::regex token(R"re(name="csrf" value="([0-9a-f]+)")re");
    return std::regex_search(page, match, token) ? match[1].str() : std::string();
}

std::string Browser::cookie(const std::string& name) const
{
    auto jar = SOUP_COOKIE_JAR(soup_session_get_feature(m_session, SOUP_TYPE_COOKIE_JAR));
    // The list and its cookies are copies, so they are freed below, after the value has been
    // copied out. If several cookies share the name, the last in the list is returned.
    GSList* cookies = soup_cookie_jar_all_cookies(jar);
    std::string value;
    for (GSList* item = cookies; item; item = item->next) {
        auto cookie = static_cast<SoupCookie*>(item->data);
        if (name == soup_cookie_get_name(cookie))
            value = soup_cookie_get_value(cookie);
    }
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return value;
}

} // namespace corvala::testing::demo
