/*
 * Turns a page's list of accepted files into MIME types and file name patterns. splitAccept() cuts
 * the raw text at commas; fromAccept() takes such entries, lower-cases them and sorts each into
 * one of the two lists, skipping what fits neither.
 */
#include "core/browser/UploadFilter.h"

#include "core/base/URL.h"

#include <algorithm>

namespace corvala::UploadFilter {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Upper case is missing because entries are lower-cased first. Leaving out "*", "?" and "[" keeps
// a page's extension from acting as a wildcard in the pattern.
bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+' || c == '.';
}

bool isToken(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

void addOnce(std::vector<std::string>& list, std::string value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

// The pattern matches the extension in any mix of cases, as a page's
// ".csv" also means "REPORT.CSV".
std::string anyCasePattern(const std::string& extension)
{
    // "mp4" becomes "*.[mM][pP]4".
    std::string pattern = "*.";
    for (char c : extension) {
        if (c >= 'a' && c <= 'z') {
            pattern += '[';
            pattern += c;
            pattern += static_cast<char>(c - 'a' + 'A');
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

} // namespace

Filter fromAccept(const std::vector<std::string>& accepted)
{
    Filter filter;
    for (const auto& entry : accepted) {
        const std::string item = asciiLower(trimmed(entry));
        // One entry that takes everything discards whatever was collected before it, and the empty
        // filter is returned.
        if (item == "*/*" || item == "*")
            return {};
        if (item.size() > 1 && item.front() == '.') {
            const std::string extension = item.substr(1);
            // ".tar.gz" passes, ".a..b" is skipped.
            if (isToken(extension) && extension.find("..") == std::string::npos)
                addOnce(filter.patterns, anyCasePattern(extension));
            continue;
        }
        const auto slash = item.find('/');
        // Exactly one slash is needed: "pdf" and "a/b/c" are skipped.
        if (slash == std::string::npos || item.find('/', slash + 1) != std::string::npos)
            continue;
        const std::string type = item.substr(0, slash);
        const std::string subtype = item.substr(slash + 1);
        if (isToken(type) && (subtype == "*" || isToken(subtype)))
            addOnce(filter.mimeTypes, item);
    }
    return filter;
}

std::vector<std::string> splitAccept(const std::string& accept)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    // After a trailing comma start equals the size; substr() still allows that and gives an empty
    // piece, which is dropped like the one in "a,,b".
    while (start <= accept.size()) {
        const auto comma = accept.find(',', start);
        const auto end = comma == std::string::npos ? accept.size() : comma;
        if (auto entry = trimmed(accept.substr(start, end - start)); !entry.empty())
            entries.push_back(std::move(entry));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

} // namespace corvala::UploadFilter
