/*
 * Reads, strips and hands out access keys in titles that use "_" as the marker. assign() works in
 * two passes: it first collects the keys that labels already have, then gives each remaining label
 * a free one. Keys are compared in lower case, so "S" and "s" count as the same key.
 */
#include "core/base/AccessKeys.h"

#include <glib.h>

#include <set>

namespace corvala::AccessKeys {

namespace {

std::string lowered(const char* start, const char* end)
{
    g_autofree char* lower = g_utf8_strdown(start, end - start);
    return lower;
}

} // namespace

std::string withoutAccessKey(const std::string& title)
{
    std::string plain;
    for (std::size_t index = 0; index < title.size(); ++index) {
        // A lone "_" at the very end marks nothing and is kept. Going by bytes is sound, as "_"
        // never occurs inside a longer UTF-8 character.
        if (title[index] == '_' && index + 1 < title.size())
            ++index;
        plain += title[index];
    }
    return plain;
}

std::string accessKey(const std::string& title)
{
    for (std::size_t index = 0; index + 1 < title.size(); ++index) {
        if (title[index] != '_')
            continue;
        // Skips both underscores of a pair, so "a__b_c" has the key "c".
        if (title[index + 1] == '_') {
            ++index;
            continue;
        }
        const char* start = title.c_str() + index + 1;
        return lowered(start, g_utf8_next_char(start));
    }
    return {};
}

std::vector<std::string> assign(const std::vector<std::string>& labels)
{
    std::set<std::string> taken;
    // Collecting these first keeps an earlier label from taking a key that a later label already
    // has.
    for (const auto& label : labels) {
        if (auto key = accessKey(label); !key.empty())
            taken.insert(key);
    }
    std::vector<std::string> assigned;
    for (const auto& label : labels) {
        // Invalid UTF-8 is passed on unchanged, because the character steps below rely on valid
        // text.
        if (!accessKey(label).empty() || !g_utf8_validate(label.c_str(), -1, nullptr)) {
            assigned.push_back(label);
            continue;
        }
        // Word starts first, then any letter or digit.
        const char* chosen = nullptr;
        // For "Save" and "Send", the first takes "s" and becomes "_Save"; the second finds its
        // only word start taken, and the second round gives "S_end".
        for (bool wordStartsOnly : { true, false }) {
            bool atWordStart = true;
            for (const char* at = label.c_str(); *at && !chosen; at = g_utf8_next_char(at)) {
                const gunichar character = g_utf8_get_char(at);
                const bool usable = g_unichar_isalnum(character);
                if (usable && (atWordStart || !wordStartsOnly) && !taken.contains(lowered(at, g_utf8_next_char(at))))
                    chosen = at;
                atWordStart = !usable;
            }
            if (chosen)
                break;
        }
        std::string result;
        for (const char* at = label.c_str(); *at; at = g_utf8_next_char(at)) {
            if (at == chosen)
                result += '_';
            if (*at == '_')
                result += '_';
            result.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
        }
        // Recorded at once, so that the labels after this one avoid it.
        if (chosen)
            taken.insert(lowered(chosen, g_utf8_next_char(chosen)));
        assigned.push_back(result);
    }
    return assigned;
}

} // namespace corvala::AccessKeys
