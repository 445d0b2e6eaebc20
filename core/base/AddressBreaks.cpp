#include "core/base/AddressBreaks.h"

#include <algorithm>

namespace corvala::AddressBreaks {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c)
{
    return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The printable ASCII characters, less those that an address never holds
// and prose puts around one.
bool isAddressCharacter(char c)
{
    if (c <= ' ' || c >= 0x7F)
        return false;
    return std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
}

// A closing mark at the address's end belongs to the sentence, and so does
// a closing bracket that no bracket inside the address opens.
bool endsTheSentence(std::string_view address)
{
    const char last = address.back();
    if (std::string_view(".,;:!?'").find(last) != std::string_view::npos)
        return true;
    const auto unbalanced = [&](char open, char close) {
        return std::count(address.begin(), address.end(), close) > std::count(address.begin(), address.end(), open);
    };
    return (last == ')' && unbalanced('(', ')')) || (last == ']' && unbalanced('[', ']'));
}

} // namespace

std::vector<Address> find(std::string_view text)
{
    std::vector<Address> found;
    constexpr std::string_view separator = "://";
    std::size_t from = 0;
    for (std::size_t mark = text.find(separator, from); mark != std::string_view::npos; mark = text.find(separator, from)) {
        from = mark + separator.size();
        std::size_t start = mark;
        while (start > 0 && isSchemeCharacter(text[start - 1]))
            --start;
        while (start < mark && !isLetter(text[start]))
            ++start;
        if (start == mark)
            continue;
        const std::size_t hostStart = mark + separator.size();
        std::size_t end = hostStart;
        while (end < text.size() && isAddressCharacter(text[end]))
            ++end;
        while (end > hostStart && endsTheSentence(text.substr(start, end - start)))
            --end;
        std::size_t hostEnd = hostStart;
        while (hostEnd < end && std::string_view("/?#").find(text[hostEnd]) == std::string_view::npos)
            ++hostEnd;
        from = std::max(from, end);
        if (hostEnd == hostStart)
            continue;
        found.push_back({ { start, end }, { start, hostEnd } });
    }
    return found;
}

} // namespace corvala::AddressBreaks
