/*
 * Looks texts up in one gettext domain and puts values into their numbered placeholders. start()
 * binds that domain to its folder and to UTF-8; the lookups name the domain themselves and get the
 * source text back when no catalogue has a translation. fill() does no lookup, so a text is
 * translated before it is filled.
 */
#include "core/base/Translation.h"

#include "core/base/Paths.h"

#include <glib.h>

#include <clocale>
#include <libintl.h>

namespace corvala {

namespace {

constexpr const char* domain = "corvala";

} // namespace

std::string tr(const char* text)
{
    return dgettext(domain, text);
}

std::string trc(const char* context, const char* text)
{
    return g_dpgettext2(domain, context, text);
}

std::string trn(const char* singular, const char* plural, unsigned long count)
{
    return dngettext(domain, singular, plural, count);
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A brace with a number and a closing brace; anything else stays as written.
        if (text[i] == '{') {
            std::size_t end = i + 1;
            std::size_t number = 0;
            // Reads three digits at most, so number cannot overflow: "{1234}" stops at the 4,
            // finds no closing brace and stays as written.
            while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - i < 4)
                number = number * 10 + std::size_t(text[end++] - '0');
            if (end > i + 1 && end < text.size() && text[end] == '}' && number >= 1 && number <= values.size()) {
                result += *(values.begin() + (number - 1));
                // Lands on the closing brace, which the loop's increment then passes. The inserted
                // value is not scanned, so a "{2}" inside it stays literal.
                i = end;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

namespace Translation {

std::string localeFolder()
{
    return (Paths::resources().parent_path() / "locale").string();
}

void start()
{
    std::setlocale(LC_ALL, "");
    bindtextdomain(domain, localeFolder().c_str());
    // GTK and WebKit take UTF-8 whatever the locale's own character set.
    bind_textdomain_codeset(domain, "UTF-8");
    textdomain(domain);
}

} // namespace Translation

} // namespace corvala
