#pragma once

#include "core/base/Result.h"

#include <filesystem>
#include <string>

// Writing a file of the user's that nobody else may read (the settings with
// the AI key, the certificates the user trusts): whole or not at all, and
// private from its first byte.
namespace corvala::PrivateFile {

// Creates the folder and any missing parents, each one it creates with the
// mode 0700 whatever the umask.
Result<void> makeFolder(const std::filesystem::path& folder);

// Replaces the file with the text so that a reader sees the old content or
// the new one and never a mix, and a crash afterwards loses neither. The
// text reaches the disk with the mode 0600 from its first byte. The folder
// must exist.
Result<void> replace(const std::filesystem::path& file, const std::string& text);

// Reads the whole file into contents, as its bytes stand; answers 0, or the
// errno of the step that failed (a file that is missing, a folder in its
// place, a read that failed halfway).
int readAll(const std::filesystem::path& file, std::string& contents);

} // namespace corvala::PrivateFile
