#pragma once

#include "core/base/Result.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvala {

// The KEY=VALUE view of "settings.env" in the data folder. Saving changes
// keys in place and keeps every other line (comments, blank lines, other keys,
// lines that are not settings) byte for byte with its line ending, so a file
// edited by hand survives.
//
// A line ends at a line feed, and a carriage return right before it belongs
// to the ending; every other character, other line breaks included, is part
// of the line. The launcher's reader (demo/app/lib/settings.php) reads the
// file by the same rules.
class SettingsFile {
public:
    SettingsFile() = default;

    // Reads the settings file afresh. A missing file reads as empty. A file
    // that cannot be read, or that is not UTF-8 throughout, gives the settings
    // of the lines that are and refuses every save (see readProblem), so that
    // nothing the user wrote in it is lost.
    static SettingsFile load();

    // The key's value, or the empty string when it is absent.
    std::string operator[](const std::string& key) const;

    // Writes the changes (an empty value removes the key) durably and
    // atomically, readable by the user alone. A change that would not read
    // back as given is refused before anything is written. On failure the
    // file on disk and both fields are as they were, and the error says which
    // step failed.
    Result<void> save(const std::map<std::string, std::string>& changes);

    // Why the file as it was read may not be replaced; absent when it may.
    const std::optional<std::string>& readProblem() const { return m_readProblem; }

    std::map<std::string, std::string> values;

    // The key and value one line holds (without its ending), or nothing for a
    // comment or a line that is no setting.
    static std::optional<std::pair<std::string, std::string>> pair(std::string_view line);

private:
    struct Line {
        std::string text;
        // "\n", "\r\n", or empty for a last line without a line feed.
        std::string ending;
    };

    static std::optional<std::string> refusal(const std::string& key, const std::string& value);

    std::vector<Line> lines;
    std::optional<std::string> m_readProblem;
};

} // namespace corvala
