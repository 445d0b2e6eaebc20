#include "core/browser/SavedFrame.h"

#include "core/base/UserDefaults.h"

#include <charconv>
#include <limits>

namespace corvala::SavedFrame {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d": leading space, an optional sign, at least one digit.
std::optional<int> readNumber(std::string_view& text)
{
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars takes a sign of its own; after ours, only digits may follow.
    if (error != std::errc() || end == first || *first == '-' || *first == '+')
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return static_cast<int>(value);
}

std::string key(const std::string& autosaveName)
{
    return "frame." + autosaveName;
}

} // namespace

std::string format(const Frame& frame)
{
    return std::to_string(frame.x) + " " + std::to_string(frame.y) + " " + std::to_string(frame.width) + " " + std::to_string(frame.height);
}

std::optional<Frame> parse(std::string_view text)
{
    Frame frame;
    for (int* field : { &frame.x, &frame.y, &frame.width, &frame.height }) {
        const auto number = readNumber(text);
        if (!number)
            return std::nullopt;
        *field = *number;
    }
    return frame;
}

bool maySave(const WindowState& state)
{
    return !state.maximized && !state.minimized && !state.fullScreen;
}

Restored restore(const Frame& saved, bool canPlaceWindows)
{
    Restored restored;
    if (saved.width >= minimumWidth && saved.height >= minimumHeight)
        restored.size = saved;
    if (canPlaceWindows)
        restored.position = saved;
    return restored;
}

Restored besideOpener(const Frame& opener, bool canPlaceWindows)
{
    Restored restored;
    restored.size = opener;
    if (canPlaceWindows)
        restored.position = Frame { opener.x + newWindowOffset, opener.y + newWindowOffset, opener.width, opener.height };
    return restored;
}

std::optional<Frame> load(const std::string& autosaveName)
{
    const auto saved = UserDefaults::string(key(autosaveName));
    return saved ? parse(*saved) : std::nullopt;
}

void save(const std::string& autosaveName, const Frame& frame)
{
    UserDefaults::setString(key(autosaveName), format(frame));
}

} // namespace corvala::SavedFrame
