#pragma once

#include <functional>
#include <string>
#include <vector>

// Which languages the page's text fields are spell-checked in.
namespace corvala::SpellChecking {

// Whether a dictionary for the language ("de_DE", "pt") is installed.
using HasDictionary = std::function<bool(const std::string& language)>;

// The languages of the user's locale, most preferred first, for which a
// dictionary is installed. localeNames: as GLib lists them for the
// environment ("de_DE.UTF-8", "de_DE", "de.UTF-8", "de", ..., "C"). A
// language that a regional form already chosen covers ("de" after "de_DE") is
// not checked twice. With none, English: the first English dictionary that
// is installed, else "en_US".
std::vector<std::string> languages(const std::vector<std::string>& localeNames, const HasDictionary& hasDictionary);

} // namespace corvala::SpellChecking
