// Property: the launcher's output cut into random chunks gives the same
// messages as the same bytes in one chunk, and the fast decoder never
// disagrees with the full JSON reader on a line it accepts; a line holding a
// NUL byte, which no JSON text does, is never a message.
#include "core/server/LauncherMessage.h"
#include "core/server/LineBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts)
{
    corvala::LineBuffer buffer(4096);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        std::size_t length = std::min(cut, size - at);
        buffer.push(reinterpret_cast<const char*>(data) + at, length);
        while (auto line = buffer.nextLine())
            lines.emplace_back(*line);
        buffer.finishChunk();
        at += length;
    }
    buffer.push(reinterpret_cast<const char*>(data) + at, size - at);
    while (auto line = buffer.nextLine())
        lines.emplace_back(*line);
    buffer.finishChunk();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first bytes choose the chunk sizes, so the fuzzer explores cuts too.
    std::vector<std::size_t> cuts;
    std::size_t seed = size ? data[0] : 0;
    for (std::size_t total = 0; total < size && cuts.size() < 64; seed = seed * 1103515245 + 12345) {
        std::size_t cut = 1 + (seed >> 16) % 97;
        cuts.push_back(cut);
        total += cut;
    }
    auto whole = linesOf(data, size, {});
    auto chunked = linesOf(data, size, cuts);
    if (whole != chunked)
        std::abort();
    for (const auto& line : whole) {
        auto simple = corvala::LauncherMessage::decodeSimple(line);
        if (simple && !(simple == corvala::LauncherMessage::decodeGeneral(line)))
            std::abort();
        if (line.find('\0') != std::string::npos && corvala::LauncherMessage::decode(line))
            std::abort();
    }
    return 0;
}
