#include "core/settings/SettingsFile.h"

#include "core/base/Paths.h"
#include "core/base/PrivateFile.h"
#include "core/base/Translation.h"
#include "core/settings/Text.h"

#include <glib.h>

#include <cerrno>
#include <set>

namespace corvala {

namespace {

bool isValidUTF8(std::string_view text)
{
    // g_utf8_validate stops at a NUL, which is valid UTF-8; check between them.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!g_utf8_validate(text.data() + start, static_cast<gssize>(end - start), nullptr))
            return false;
        start = end + 1;
    }
    return true;
}

bool holdsNewline(std::string_view text)
{
    return Text::removeNewlines(text).size() != text.size();
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

} // namespace

SettingsFile SettingsFile::load()
{
    SettingsFile file;
    const std::filesystem::path path = Paths::settings();
    std::string contents;
    if (const int error = PrivateFile::readAll(path, contents); error != 0) {
        // Only a file that is not there may be written from nothing.
        if (error != ENOENT)
            file.m_readProblem
                = "\u201C" + path.string() + "\u201D could not be read as text, so it is left as it is: " + g_strerror(error) + ".";
        return file;
    }
    const std::string_view text = contents;
    if (!isValidUTF8(text))
        file.m_readProblem
            = "\u201C" + path.string() + "\u201D could not be read as text, so it is left as it is: it holds bytes that are not UTF-8.";

    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            file.lines.push_back({ std::string(text.substr(start)), {} });
            break;
        }
        const std::size_t end = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
        file.lines.push_back({ std::string(text.substr(start, end - start)), std::string(text.substr(end, feed + 1 - end)) });
        start = feed + 1;
    }
    // A line that is not UTF-8 holds no setting; the others still show.
    for (const Line& line : file.lines) {
        if (!isValidUTF8(line.text))
            continue;
        if (auto found = pair(line.text))
            file.values[found->first] = found->second;
    }
    return file;
}

std::string SettingsFile::operator[](const std::string& key) const
{
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

std::optional<std::pair<std::string, std::string>> SettingsFile::pair(std::string_view line)
{
    const std::string trimmed = Text::trimWhitespace(line);
    if (trimmed.starts_with('#'))
        return std::nullopt;
    const std::string::size_type equals = trimmed.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    std::string key = Text::trimWhitespace(std::string_view(trimmed).substr(0, equals));
    if (key.empty())
        return std::nullopt;
    std::string value = Text::trimWhitespace(std::string_view(trimmed).substr(equals + 1));
    const std::string::size_type first = value.find_first_not_of("\"'");
    if (first == std::string::npos)
        value.clear();
    else
        value = value.substr(first, value.find_last_not_of("\"'") - first + 1);
    return std::make_pair(std::move(key), std::move(value));
}

std::optional<std::string> SettingsFile::refusal(const std::string& key, const std::string& value)
{
    // A line break in a key or value would start a line of its own, and so
    // could set any other key the launcher reads. Every kind of line break is
    // refused, though only a line feed ends a line, so that no older reader
    // that split at the others could be misled either.
    if (holdsNewline(key) || holdsNewline(value))
        return tr("A setting cannot hold a line break.");
    if (!isValidUTF8(key) || !isValidUTF8(value))
        return tr("A setting must be UTF-8 text.");
    // What is written must read back as it was given; the readers drop
    // spaces and quotation marks around a value, and there are no escapes.
    const std::string probe = value.empty() ? "x" : value;
    const auto read = pair(key + "=" + probe);
    if (!read || read->first != key)
        return fill(tr("\u201C{1}\u201D cannot be the name of a setting."), { key });
    if (read->second != probe) {
        if (!probe.empty() && (isQuote(probe.front()) || isQuote(probe.back())))
            return fill(tr("The value of {1} cannot begin or end with a quotation mark."), { key });
        return fill(tr("The value of {1} cannot begin or end with a space."), { key });
    }
    return std::nullopt;
}

Result<void> SettingsFile::save(const std::map<std::string, std::string>& changes)
{
    if (m_readProblem)
        return Error { *m_readProblem };
    for (const auto& [key, value] : changes) {
        if (std::optional<std::string> refused = refusal(key, value))
            return Error { *refused };
    }

    std::vector<Line> output;
    std::set<std::string> written;
    for (const Line& line : lines) {
        std::optional<std::pair<std::string, std::string>> found = pair(line.text);
        auto change = found ? changes.find(found->first) : changes.end();
        if (change == changes.end()) {
            output.push_back(line);
            continue;
        }
        // The line is rewritten with the ending it had.
        if (!written.contains(change->first) && !change->second.empty())
            output.push_back({ change->first + "=" + change->second, line.ending });
        written.insert(change->first);
    }

    // New keys end their lines as the file's first line does, so a file
    // written with CRLF stays so.
    std::string ending = "\n";
    if (!lines.empty() && !lines.front().ending.empty())
        ending = lines.front().ending;
    // std::map orders UTF-8 keys by their bytes, which is code-point order.
    for (const auto& [key, value] : changes) {
        if (written.contains(key) || value.empty())
            continue;
        // A last line without a line feed needs one before anything follows.
        // A carriage return that ends it would then belong to the ending, so
        // such a line gets one of its own in front of the line feed.
        if (!output.empty() && output.back().ending.empty())
            output.back().ending = output.back().text.ends_with('\r') ? "\r\n" : ending;
        output.push_back({ key + "=" + value, ending });
    }

    if (Result<void> made = PrivateFile::makeFolder(Paths::data()); !made)
        return made;
    std::string text;
    for (const Line& line : output)
        text += line.text + line.ending;
    if (Result<void> replaced = PrivateFile::replace(Paths::settings(), text); !replaced)
        return replaced;

    lines = std::move(output);
    for (const auto& [key, value] : changes) {
        if (value.empty())
            values.erase(key);
        else
            values[key] = value;
    }
    return {};
}

} // namespace corvala
