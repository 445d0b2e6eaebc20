#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Corvala's own texts in the user's language, through gettext's "corvala"
// domain. Without a catalogue for the language, or before start() has run (as
// in the core's tests), every text is the English one written in the source.
// The source's texts are gathered into po/corvala.pot at build time by
// xgettext, which knows tr, trc, trn and N_ as keywords (po/CMakeLists.txt).
//
// Texts that are also keys or values of a file or a protocol (user-default
// keys, settings.env keys, action names, the frame's name) are never
// translated, and neither are the texts that the launcher sends.
namespace corvala {

// The text in the user's language.
std::string tr(const char* text);
// The same, for a short text whose meaning depends on where it stands: the
// context tells the translator ("menu", "form") and keeps the two apart.
std::string trc(const char* context, const char* text);
// The singular or plural text for count, as the user's language forms it.
std::string trn(const char* singular, const char* plural, unsigned long count);

// Marks a text for the template where it must stay English for now, as in a
// static table: the table's entry is translated where it is shown, by tr().
constexpr const char* N_(const char* text)
{
    return text;
}

// The text with each {1}, {2}, … replaced by the value of that number, so that
// a translation may put the values in the order its language needs.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);

namespace Translation {

// Takes the language from the environment (LC_ALL, LC_MESSAGES, LANG and
// LANGUAGE) and reads the catalogues from <prefix>/share/locale beside the
// resources, as built in the stage or installed with the package. Called once
// by main() before any text is shown.
void start();

// Where the catalogues are: <prefix>/share/locale.
std::string localeFolder();

} // namespace Translation

} // namespace corvala
