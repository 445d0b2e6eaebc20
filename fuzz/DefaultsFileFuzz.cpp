// Property: an edit of the user defaults changes the lines of the key it
// edits and nothing else. Every line that is not the key's keeps its bytes
// and its order, the key reads back as it was given (or not at all once
// removed), and the other keys of the group read as before, whatever lines
// the file holds that the key-file reader refuses.
#include "core/base/KeyFileLines.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace KeyFileLines = corvala::KeyFileLines;

// The lines without their endings, written out again here so that the
// property does not lean on the code it checks.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            feed = text.size();
        std::size_t end = feed;
        if (end > start && end < text.size() && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = feed + 1;
    }
    return lines;
}

// Whether a line sets the key: its name, white space around it aside (as
// GKeyFile skips it, a carriage return included), before the first equals
// sign.
bool setsKey(const std::string& line, const std::string& key)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    std::string name = line.substr(0, equals);
    const auto blank = [](char c) { return g_ascii_isspace(c) != 0; };
    while (!name.empty() && blank(name.back()))
        name.pop_back();
    std::size_t first = 0;
    while (first < name.size() && blank(name[first]))
        ++first;
    return name.substr(first) == key;
}

// Whether the edited lines hold every original line that does not set the
// key, with its bytes and in its order, and nothing else but lines of the
// key and a header for its group.
bool keepsTheOtherLines(const std::vector<std::string>& before, const std::vector<std::string>& after, const std::string& key)
{
    std::vector<std::string> others;
    for (const std::string& line : before) {
        if (!setsKey(line, key))
            others.push_back(line);
    }
    std::size_t at = 0;
    for (const std::string& line : after) {
        if (setsKey(line, key))
            continue;
        if (at < others.size() && line == others[at]) {
            ++at;
            continue;
        }
        if (line != "[Corvala]")
            return false;
    }
    return at == others.size();
}

// Whether GKeyFile itself gives the value back from what it writes: it gives
// only UTF-8 text, nothing past a NUL, and drops leading blanks it does not
// escape (a form feed).
bool roundTrips(const std::string& value)
{
    if (value.find('\0') != std::string::npos)
        return false;
    g_autoptr(GKeyFile) written = g_key_file_new();
    g_key_file_set_string(written, "Corvala", "key", value.c_str());
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(written, &length, nullptr);
    g_autoptr(GKeyFile) read = g_key_file_new();
    if (!g_key_file_load_from_data(read, text, length, G_KEY_FILE_NONE, nullptr))
        return false;
    g_autofree char* back = g_key_file_get_string(read, "Corvala", "key", nullptr);
    return back && value == back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string key = input.PickValueInArray({ "address", "signInHosts", "frame.Corvala" });
    const bool removes = input.ConsumeBool();
    const std::optional<std::string> value = removes ? std::nullopt : std::optional(input.ConsumeRandomLengthString(64));
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string edited = KeyFileLines::withValue(text, "Corvala", key, value);
    if (value && roundTrips(*value))
        check(KeyFileLines::value(edited, "Corvala", key) == value);
    if (removes)
        check(!KeyFileLines::value(edited, "Corvala", key));
    for (const char* other : { "address", "signInHosts", "frame.Corvala" }) {
        if (other != key)
            check(KeyFileLines::value(edited, "Corvala", other) == KeyFileLines::value(text, "Corvala", other));
    }
    check(keepsTheOtherLines(linesOf(text), linesOf(edited), key));
    // Editing again with the same value changes nothing more.
    check(KeyFileLines::withValue(edited, "Corvala", key, value) == edited);
    return 0;
}
