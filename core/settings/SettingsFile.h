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
// lines that are not settings) as it was, so a file edited by hand survives.
class SettingsFile {
public:
    SettingsFile() = default;

    // Reads the settings file afresh. A missing, unreadable or non-UTF-8 file
    // reads as empty.
    static SettingsFile load();

    // The key's value, or the empty string when it is absent.
    std::string operator[](const std::string& key) const;

    // Writes the changes (an empty value removes the key) durably and
    // atomically, readable by the user alone. On failure the file on disk and
    // both fields are as they were, and the error says which step failed.
    Result<void> save(const std::map<std::string, std::string>& changes);

    std::map<std::string, std::string> values;

private:
    static std::optional<std::pair<std::string, std::string>> pair(std::string_view line);

    std::vector<std::string> lines;
};

} // namespace corvala
