#pragma once

#include <functional>
#include <string>

// The engine's messages in the user's language. WebKit's network process
// never sets its locale from the environment, so it stays in the C locale,
// where gettext answers every text in English whatever LANG or LANGUAGE say:
// the messages it makes for a failed load or download (GIO's, libsoup's,
// glib-networking's and the C library's, as "Could not connect to 127.0.0.1:
// Connection refused") arrive in English on a German desktop. Corvala puts them
// into the user's language itself, from the same catalogues those libraries
// read, in its own process, whose locale follows the environment.
namespace corvala::EngineMessages {

// A text's translation in a gettext domain ("glib20", "libc"), or the text
// itself where the domain has none.
using Catalogue = std::function<std::string(const char* domain, const std::string& text)>;

// The message as the catalogue words it: a whole message that a catalogue
// holds, or one made from a known pattern (a prefix that names a host, then
// why), whose values stay as they are and whose reason is put into the
// language the same way. A message that matches nothing, or whose pattern
// the catalogue does not translate, is returned as it is.
std::string inUserLanguage(const std::string& message, const Catalogue& catalogue);

// The same through the installed catalogues, in the language gettext takes
// from this process's locale and LANGUAGE.
std::string inUserLanguage(const std::string& message);

} // namespace corvala::EngineMessages
