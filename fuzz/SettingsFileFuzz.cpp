// Property: a save changes the lines of the key it edits and nothing else.
// Every other line keeps its bytes and its ending, the edited key reads back
// as it was given, the file is readable by the user alone, and a file that
// could not be read as text is never replaced.
#include "core/base/Paths.h"
#include "core/settings/SettingsFile.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvala::SettingsFile;

struct Line {
    std::string text;
    std::string ending;
    bool operator==(const Line&) const = default;
};

// The file's lines by its own rule, written out again here so that the
// property does not lean on the code it checks.
std::vector<Line> linesOf(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back({ text.substr(start), {} });
            break;
        }
        const std::size_t end = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
        lines.push_back({ text.substr(start, end - start), text.substr(end, feed + 1 - end) });
        start = feed + 1;
    }
    return lines;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write(const fs::path& path, const std::string& text, mode_t mode)
{
    fs::remove_all(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    ::chmod(path.c_str(), mode);
}

bool isKeyLine(const Line& line, const std::string& key)
{
    const auto found = SettingsFile::pair(line.text);
    return found && found->first == key;
}

// Any of the line breaks that a save refuses in a key, though only a line
// feed ends a line.
bool holdsLineBreak(const std::string& text)
{
    for (const char* breakCharacter : { "\n", "\v", "\f", "\r", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9" }) {
        if (text.find(breakCharacter) != std::string::npos)
            return true;
    }
    return false;
}

fs::path root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A memory file system where there is one, so that the syncs cost little.
    const char* base = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : g_get_tmp_dir();
    std::string folder = std::string(base) + "/corvala-fuzz-settings-XXXXXX";
    check(g_mkdtemp(folder.data()) != nullptr);
    root = folder;
    corvala::Paths::overrideRootsForTesting(root / "package", root / "support");
    fs::create_directories(corvala::Paths::data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool privateBefore = input.ConsumeBool();
    const int keyChoice = input.ConsumeIntegralInRange<int>(0, 3);
    const bool plainValue = input.ConsumeBool();
    std::string typedKey = input.ConsumeRandomLengthString(24);
    std::string value = input.ConsumeRandomLengthString(48);
    const std::string before = input.ConsumeRemainingBytesAsString();

    const fs::path path = corvala::Paths::settings();
    write(path, before, privateBefore ? 0600 : 0644);
    SettingsFile file = SettingsFile::load();

    if (file.readProblem()) {
        const auto values = file.values;
        check(!file.save({ { "PORT", "9100" } }));
        check(read(path) == before);
        check(file.values == values);
        return 0;
    }

    // A key the file holds, one of the form's, or any text at all.
    std::string key = typedKey;
    if (keyChoice == 0 && !file.values.empty())
        key = std::next(file.values.begin(), static_cast<long>(typedKey.size() % file.values.size()))->first;
    else if (keyChoice == 1)
        key = "PORT";
    // A value of letters, digits and inner spaces always reads back.
    if (plainValue) {
        for (char& c : value)
            c = "abcdefghijklmnopqrstuvwxyz0123456789 -_"[static_cast<unsigned char>(c) % 39];
        while (!value.empty() && (value.front() == ' ' || value.back() == ' '))
            value.erase(value.back() == ' ' ? value.size() - 1 : 0, 1);
    }
    const bool plainKey = keyChoice < 2 && (keyChoice == 1 || !file.values.empty()) && !holdsLineBreak(key);

    const auto valuesBefore = file.values;
    const corvala::Result<void> saved = file.save({ { key, value } });
    if (!saved) {
        check(!(plainKey && plainValue));
        check(read(path) == before);
        check(file.values == valuesBefore);
        return 0;
    }

    struct stat info { };
    check(::stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == 0600);
    const std::string after = read(path);

    // The edited key reads back; every other key reads as before.
    auto expected = valuesBefore;
    if (value.empty())
        expected.erase(key);
    else
        expected[key] = value;
    const SettingsFile reread = SettingsFile::load();
    check(!reread.readProblem());
    check(reread.values == expected);
    check(file.values == expected);

    // Every other line is byte-identical and in its place; the key has at
    // most one line left, holding exactly what was given.
    std::vector<Line> others;
    for (const Line& line : linesOf(before)) {
        if (!isKeyLine(line, key))
            others.push_back(line);
    }
    std::vector<Line> othersAfter;
    std::vector<Line> keyLines;
    for (const Line& line : linesOf(after))
        (isKeyLine(line, key) ? keyLines : othersAfter).push_back(line);
    check(keyLines.size() == (value.empty() ? 0u : 1u));
    if (!keyLines.empty())
        check(keyLines.front().text == key + "=" + value);
    check(others.size() == othersAfter.size());
    for (std::size_t index = 0; index < others.size(); ++index) {
        check(others[index].text == othersAfter[index].text);
        // Only a last line without a line feed may gain one, when the key's
        // line follows it.
        if (others[index].ending != othersAfter[index].ending)
            check(index + 1 == others.size() && others[index].ending.empty() && !keyLines.empty());
    }

    // Saving again without changes writes the same bytes.
    check(file.save({}));
    check(read(path) == after);
    return 0;
}
