// Throughput, linearity and memory of the launcher-message path: bytes of the
// launcher's standard output through line cutting, JSON decoding and event
// delivery (Server::append), as the main loop runs it.

#include "core/server/LineBuffer.h"
#include "core/server/Server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using corvala::LineBuffer;
using corvala::Server;

namespace {

// Builds synthetic launcher output in memory, feeds it in fixed-size chunks to a fresh Server for
// each timed run, and prints a table of results beside their targets. Input is generated before
// the clock starts, so only the append calls are timed. The memory part comes last and works on
// differences, because the large inputs built earlier are still resident by then. Targets are
// printed for the reader and not checked: a missed one leaves the exit status at 0.
constexpr std::size_t MB = 1000 * 1000;
// Data sizes and rates use decimal MB, chunk and memory sizes binary units: 10 MB is 10,000,000
// bytes, a 64 KiB chunk 65,536.
constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * 1024;

// What a launcher writes while it starts: progress texts of about a hundred
// bytes, with a ready message now and then. `escaped` writes them the way
// PHP's json_encode() does by default (slashes and non-ASCII escaped).
std::string launcherOutput(std::size_t bytes, bool escaped)
{
    const std::vector<std::string> texts = {
        "Checking the data folder and the settings file before the first start",
        "Starting the database server (PostgreSQL 15) on a private socket",
        "Applying migration 2024_05_01_000123_create_invoices_table, please wait",
        "Migrating the customer records to the new address format: 1200 of 5000",
        "Warming the caches of the web application for a faster first page",
    };
    const std::string ready = escaped ? "{\"ready\":true,\"url\":\"http:\\/\\/127.0.0.1:8080\\/\",\"open\":\"http:\\/\\/127.0.0.1:8080\\/"
                                        "login\",\"network\":\"http:\\/\\/corvala-box.local:8080\\/\"}\n"
                                      : "{\"ready\":true,\"url\":\"http://127.0.0.1:8080/\",\"open\":\"http://127.0.0.1:8080/"
                                        "login\",\"network\":\"http://corvala-box.local:8080/\"}\n";
    std::string out;
    // The loop tests the size before adding a line, so the result ends on a whole line and may
    // pass `bytes`; the extra 256 bytes hold that last line without a reallocation.
    out.reserve(bytes + 256);
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        if (i % 1000 == 999) {
            out += ready;
            continue;
        }
        // Five texts and 97 step numbers share no factor, so a text and number pair comes back
        // only after 485 lines.
        std::string text = texts[i % texts.size()];
        if (escaped)
            text += " \\u2013 step \\/ " + std::to_string(i % 97);
        else
            text += " - step " + std::to_string(i % 97);
        // The text is pasted in as it stands, so anything added to the list above must already be
        // valid inside a JSON string.
        out += "{\"status\":\"" + text + "\"}\n";
    }
    return out;
}

struct Run {
    double seconds;
    std::size_t events;
};

Run feed(const std::string& data, std::size_t chunk)
{
    auto server = Server::create();
    std::size_t events = 0;
    server->onEvent = [&](const Server::Event&) { ++events; };
    const auto start = std::chrono::steady_clock::now();
    // The last chunk is cut to what remains: 150 bytes in chunks of 64 go in as 64, 64 and 22. A
    // chunk of 0 would never end the loop.
    for (std::size_t offset = 0; offset < data.size(); offset += chunk)
        server->append(data.data() + offset, std::min(chunk, data.size() - offset));
    const auto end = std::chrono::steady_clock::now();
    return { std::chrono::duration<double>(end - start).count(), events };
}

// Keeps the fastest run, since other load on the machine can only add time. One run happens even
// when `rounds` is below 1.
Run best(const std::string& data, std::size_t chunk, int rounds)
{
    Run result = feed(data, chunk);
    for (int i = 1; i < rounds; ++i) {
        Run next = feed(data, chunk);
        if (next.seconds < result.seconds)
            result = next;
    }
    return result;
}

std::string chunkName(std::size_t chunk)
{
    if (chunk >= KiB)
        return std::to_string(chunk / KiB) + " KiB";
    return std::to_string(chunk) + " B";
}

// The resident-set high-water mark, which /proc/self/clear_refs can reset.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is six characters long; stol skips the blanks after it and stops at the unit.
        // Without such a line, or without /proc, the result is -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

} // namespace

int main()
{
    std::printf("Launcher messages: cutting + JSON decoding + event delivery (Server::append)\n\n");

    const std::string plain10 = launcherOutput(10 * MB, false);
    std::printf("%-44s %12s %14s\n", "Throughput (10 MB of message lines)", "measured", "target");
    for (std::size_t chunk : { std::size_t(1), 4 * KiB, 64 * KiB }) {
        // One-byte chunks mean some ten million append calls, so that case runs once instead of
        // three times.
        const Run run = best(plain10, chunk, chunk == 1 ? 1 : 3);
        const double rate = plain10.size() / run.seconds / MB;
        const std::string label = "  chunks of " + chunkName(chunk);
        std::printf("%-44s %7.0f MB/s %14s\n", label.c_str(), rate, chunk == 64 * KiB ? ">= 200 MB/s" : "-");
    }
    const std::string escaped10 = launcherOutput(10 * MB, true);
    const Run escapedRun = best(escaped10, 64 * KiB, 3);
    std::printf("%-44s %7.0f MB/s %14s\n", "  64 KiB, every line escaped (full parser)", escaped10.size() / escapedRun.seconds / MB, "-");

    std::printf("\n%-44s %12s %14s\n", "Linearity (64 KiB chunks)", "measured", "target");
    const std::string plain100 = launcherOutput(100 * MB, false);
    const Run small = best(plain10, 64 * KiB, 3);
    const Run large = best(plain100, 64 * KiB, 3);
    std::printf("%-44s %9.3f s %14s\n", "  10 MB", small.seconds, "-");
    std::printf("%-44s %9.3f s %14s\n", "  100 MB", large.seconds, "-");
    // Linear work gives about 10x here, quadratic work would give about 100x.
    std::printf("%-44s %10.2fx %14s\n", "  time ratio for 10x the data", large.seconds / small.seconds, "<= 11x");
    std::printf("%-44s %12zu %14s\n", "  events from 100 MB", large.events, "-");

    std::printf("\n%-44s %12s %14s\n", "Memory: a 100 MB line without a line feed", "measured", "target");
    {
        const std::string chunk(64 * KiB, 'x');
        auto server = Server::create();
        std::size_t events = 0;
        server->onEvent = [&](const Server::Event&) { ++events; };
        // Read after the chunk and both large inputs exist, so that their memory is not counted as
        // growth.
        const long before = residentKiB();
        // Without the reset, the mark could still show an earlier peak from the throughput runs.
        const bool reset = resetPeakResident();
        const std::string start = "{\"status\":\"";
        server->append(start.data(), start.size());
        // Whole chunks only: 1,526 of them, 100,007,936 bytes, all inside the string opened above.
        for (std::size_t sent = 0; sent < 100 * MB; sent += chunk.size())
            server->append(chunk.data(), chunk.size());
        const long peak = peakResidentKiB();
        // Ends the long line, then adds a short valid one. The expected count of 1 means that the
        // long line is dropped and the next still gets through.
        const std::string end = "\"}\n{\"status\":\"after the long line\"}\n";
        server->append(end.data(), end.size());
        std::printf("%-44s %8.1f MiB %14s\n", reset ? "  resident-set growth (peak - before)" : "  resident-set peak (could not reset)",
            (peak - (reset ? before : 0)) / 1024.0, "bound + chunk");

        // The same load on a line buffer alone, which shows its own share of the memory. Capacity
        // is sampled after each finishChunk(), once nextLine() has nothing more to give.
        LineBuffer buffer(Server::maxLineLength);
        std::size_t highest = 0;
        for (std::size_t sent = 0; sent < 100 * MB; sent += chunk.size()) {
            buffer.push(chunk.data(), chunk.size());
            while (buffer.nextLine()) { }
            buffer.finishChunk();
            highest = std::max(highest, buffer.capacity());
        }
        std::printf("%-44s %8.1f MiB %14s\n", "  line buffer's highest capacity", highest / double(MiB), "bound + chunk");
        std::printf("%-44s %8.1f MiB %14s\n", "  line bound (Server::maxLineLength)", Server::maxLineLength / double(MiB), "-");
        std::printf("%-44s %12zu %14s\n", "  events (only the line after it)", events, "1");
    }
    return 0;
}
