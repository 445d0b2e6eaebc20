#include "core/base/UserDefaults.h"

#include "core/base/Paths.h"
#include "core/base/Product.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <string>

namespace corvala::UserDefaults {

namespace {

constexpr const char* group = Product::folderName;

std::string file()
{
    return Paths::userDefaults().string();
}

GKeyFile* loaded()
{
    GKeyFile* keys = g_key_file_new();
    // A missing or broken file reads as empty defaults.
    g_key_file_load_from_file(keys, file().c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    return keys;
}

void store(GKeyFile* keys)
{
    g_mkdir_with_parents(Paths::userDefaults().parent_path().c_str(), 0700);
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(keys, &length, nullptr);
    // Defaults report no errors to their callers; a write that fails leaves the old file.
    g_file_set_contents_full(file().c_str(), text, static_cast<gssize>(length),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0600, nullptr);
}

} // namespace

std::optional<std::string> string(const std::string& key)
{
    g_autoptr(GKeyFile) keys = loaded();
    g_autofree char* value = g_key_file_get_string(keys, group, key.c_str(), nullptr);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void setString(const std::string& key, const std::string& value)
{
    g_autoptr(GKeyFile) keys = loaded();
    g_key_file_set_string(keys, group, key.c_str(), value.c_str());
    store(keys);
}

void remove(const std::string& key)
{
    g_autoptr(GKeyFile) keys = loaded();
    if (g_key_file_remove_key(keys, group, key.c_str(), nullptr))
        store(keys);
}

} // namespace corvala::UserDefaults
