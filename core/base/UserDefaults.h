#pragma once

#include <optional>
#include <string>

// The user's defaults: a small key file (Paths::userDefaults()), read afresh on every call and replaced atomically on every
// write, so that several windows or a second process never see half a file.
namespace corvala::UserDefaults {

std::optional<std::string> string(const std::string& key);
void setString(const std::string& key, const std::string& value);
void remove(const std::string& key);

} // namespace corvala::UserDefaults
