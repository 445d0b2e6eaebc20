/*
 * Looks a key up in the user's file first and then in the system files, and changes only the
 * user's. Lookups and writes share read(), which turns a missing file into empty text and any
 * other failure into a problem that write() returns and string() passes over. setString() and
 * remove() both go through write(), which edits the text in memory and then replaces the file. The
 * only state kept between calls is the flag that limits the log to one report.
 */
#include "core/base/UserDefaults.h"

#include "core/base/KeyFileLines.h"
#include "core/base/Paths.h"
#include "core/base/PrivateFile.h"
#include "core/base/Product.h"
#include "core/base/Translation.h"

#include <glib.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace corvala::UserDefaults {

namespace {

constexpr const char* group = Product::folderName;

// The user's file is read on every call, so a broken line would be reported
// as often; the log says it once for the run.
std::atomic<bool> reportedUnreadable = false;

void reportUnreadableOnce(const std::filesystem::path& file, std::size_t line)
{
    // Sets the flag and fetches its old value in one step, so only one of several threads goes on.
    // A report that then fails is not tried again.
    if (reportedUnreadable.exchange(true))
        return;
    if (!PrivateFile::makeFolder(Paths::logs()))
        return;
    const std::string log = (Paths::logs() / "desktop-errors.log").string();
    const int descriptor = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0)
        return;
    const std::string text = "Corvala: line " + std::to_string(line) + " of " + file.string()
        + " cannot be read; Corvala reads the other lines, keeps this one as it is and changes only its own lines.\n";
    // A log line that cannot be written leaves nobody anything to act on.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, text.data(), text.size());
    ::close(descriptor);
}

struct Contents {
    std::string text;
    // Set when the file is there and cannot be read.
    std::optional<std::string> problem;
};

Contents read(const std::filesystem::path& file, bool isUsers)
{
    Contents contents;
    if (const int error = PrivateFile::readAll(file, contents.text); error != 0) {
        // A read that failed halfway may have left a fragment, in which no key should be looked
        // up.
        contents.text.clear();
        if (error != ENOENT)
            contents.problem
                = fill(tr("\u201C{1}\u201D could not be read, so it is left as it is: {2}."), { file.string(), g_strerror(error) });
        return contents;
    }
    if (isUsers && !KeyFileLines::readsWhole(contents.text)) {
        if (const auto line = KeyFileLines::firstUnreadableLine(contents.text))
            reportUnreadableOnce(file, *line);
    }
    return contents;
}

Result<void> write(const std::optional<std::string>& value, const std::string& key)
{
    const std::filesystem::path file = Paths::userDefaults();
    const Contents contents = read(file, true);
    // Stops before the edit: the text is empty here, and a file built from it would lose the
    // user's other keys.
    if (contents.problem)
        return Error { *contents.problem };
    const std::string edited = KeyFileLines::withValue(contents.text, group, key, value);
    if (edited == contents.text)
        return {};
    // replace() needs the folder to exist, which it may not on a first write.
    if (Result<void> made = PrivateFile::makeFolder(file.parent_path()); !made)
        return made;
    return PrivateFile::replace(file, edited);
}

} // namespace

std::optional<std::string> string(const std::string& key)
{
    if (auto value = KeyFileLines::value(read(Paths::userDefaults(), true).text, group, key))
        return value;
    // The first file that has the key wins, so the order of the list is the precedence.
    for (const std::filesystem::path& file : Paths::systemDefaults()) {
        if (auto value = KeyFileLines::value(read(file, false).text, group, key))
            return value;
    }
    return std::nullopt;
}

Result<void> setString(const std::string& key, const std::string& value)
{
    return write(value, key);
}

Result<void> remove(const std::string& key)
{
    return write(std::nullopt, key);
}

} // namespace corvala::UserDefaults
