// Property: whatever name a download suggests and whatever the folder holds,
// the destination is a plain, visible file name inside the folder: never
// empty, ".", "..", nor holding a "/", a NUL or another control byte, never
// starting with a dot, valid UTF-8 short enough that the engine's temporary
// file beside it fits in 255 bytes, and never the name of anything already
// there.
#include "core/browser/DownloadNames.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

namespace DownloadNames = corvala::DownloadNames;

void checkName(const std::string& name)
{
    check(!name.empty() && name != "." && name != "..");
    check(name.size() <= DownloadNames::longestDestinationBytes);
    check(name.front() != '.');
    for (const unsigned char c : name)
        check(c != '/' && c >= 0x20 && c != 0x7F);
    check(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int taken = input.ConsumeIntegralInRange<int>(0, 40);
    const bool takeOthers = input.ConsumeBool();
    const std::string other = input.ConsumeRandomLengthString(300);
    const std::string suggested = input.ConsumeRemainingBytesAsString();

    const std::string safe = DownloadNames::safeName(suggested);
    checkName(safe);
    check(safe.size() <= DownloadNames::longestSafeNameBytes);
    check(DownloadNames::safeName(safe) == safe);

    // The folder holds the safe name and its first numbered forms, and maybe
    // another name; the choice must pass all of them.
    const std::filesystem::path folder = "/downloads";
    std::set<std::string> existing;
    const DownloadNames::SplitName parts = DownloadNames::split(safe);
    if (taken > 0)
        existing.insert(safe);
    for (int number = 2; number <= taken; ++number)
        existing.insert(DownloadNames::numberedName(parts, number));
    if (takeOthers)
        existing.insert(other);
    for (const std::string& name : existing) {
        if (name != safe && name != other)
            checkName(name);
    }

    const std::filesystem::path chosen = DownloadNames::chooseDestination(
        folder, suggested, [&](const std::filesystem::path& path) { return existing.contains(path.filename().string()); });
    check(chosen.parent_path() == folder);
    const std::string name = chosen.filename().string();
    checkName(name);
    check(!existing.contains(name));
    // Only the first free one: with nothing taken it is the safe name itself.
    if (existing.empty() || !existing.contains(safe))
        check(name == safe);
    return 0;
}
