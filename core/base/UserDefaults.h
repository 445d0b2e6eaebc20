#pragma once

#include "core/base/Result.h"

#include <optional>
#include <string>

// The user's defaults: a small key file (Paths::userDefaults()), read afresh
// on every call and replaced atomically on every write, so that several
// windows or a second process never see half a file.
//
// A key the user has none of is taken from the administrator's defaults
// (Paths::systemDefaults()), which Corvala only reads.
//
// The file is read and written line by line (KeyFileLines): a line that the
// key-file reader refuses costs only its own keys, is reported once in the
// error log, and is never written over; a write changes the lines of its key
// alone.
namespace corvala::UserDefaults {

std::optional<std::string> string(const std::string& key);
// A write fails, with the reason, when the file is there but cannot be read
// (it is then left as it is) or cannot be replaced.
Result<void> setString(const std::string& key, const std::string& value);
Result<void> remove(const std::string& key);

} // namespace corvala::UserDefaults
