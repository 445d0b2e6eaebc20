/*
 * Cuts each locale name to its language and region, in the order given, and keeps those that have
 * a dictionary and are not yet covered by an earlier choice. If nothing is kept, a fixed list of
 * English forms is tried in turn.
 */
#include "core/browser/SpellChecking.h"

#include <algorithm>
#include <string_view>

namespace corvala::SpellChecking {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE": dictionaries are named by language and
// region only.
std::string languageOf(std::string_view name)
{
    const auto end = name.find_first_of(".@");
    return std::string(name.substr(0, end));
}

std::string baseLanguage(const std::string& language)
{
    return language.substr(0, language.find('_'));
}

} // namespace

std::vector<std::string> languages(const std::vector<std::string>& localeNames, const HasDictionary& hasDictionary)
{
    std::vector<std::string> chosen;
    for (const auto& name : localeNames) {
        const std::string language = languageOf(name);
        // The C and POSIX locales name no language at all.
        if (language.empty() || language == "C" || language == "POSIX")
            continue;
        if (std::find(chosen.begin(), chosen.end(), language) != chosen.end())
            continue;
        const bool bare = language.find('_') == std::string::npos;
        // Only a bare name is held against earlier choices: "de" after "de_DE" is dropped, but
        // "de_DE" after "de" is kept beside it.
        if (bare && std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) { return baseLanguage(c) == language; }))
            continue;
        if (hasDictionary && hasDictionary(language))
            chosen.push_back(language);
    }
    if (!chosen.empty())
        return chosen;
    for (const char* english : { "en_US", "en_GB", "en" }) {
        if (hasDictionary && hasDictionary(english))
            return { english };
    }
    // Also reached when no callback was given, so the result is never empty.
    return { "en_US" };
}

} // namespace corvala::SpellChecking
