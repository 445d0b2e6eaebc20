/*
 * Turns a window's frame into a short text in the user defaults and back, and works out the size
 * and place a window opens with. save and load go through format and parse; restore picks the
 * usable parts of a loaded frame, and fitted pulls a result into a screen area. firstWindowSize
 * and besideOpener give a start that needs no saved frame. Size and position are separate
 * optionals, so either can come back without the other.
 */
#include "core/browser/SavedFrame.h"

#include "core/base/UserDefaults.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace corvala::SavedFrame {

namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d": leading space, an optional sign, at least one digit.
std::optional<int> readNumber(std::string_view& text)
{
    // text is shortened only on success, so after a failure parse can still look at what is left.
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Wider than int because the sign is applied later: the digits of -2147483648 alone do not fit
    // an int.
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
    // The rest begins right after the last digit: "12 x" gives 12 and leaves " x".
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return static_cast<int>(value);
}

std::string key(const std::string& frameName)
{
    // Changing this prefix would make frames already saved impossible to find.
    return "frame." + frameName;
}

} // namespace

std::string format(const Frame& frame)
{
    // The count of numbers tells parse which form it has: "800 600" is a size alone, "10 20 800
    // 600" a place and a size.
    if (!frame.placed)
        return std::to_string(frame.width) + " " + std::to_string(frame.height);
    return std::to_string(frame.x) + " " + std::to_string(frame.y) + " " + std::to_string(frame.width) + " " + std::to_string(frame.height);
}

std::optional<Frame> parse(std::string_view text)
{
    int numbers[4] {};
    int read = 0;
    for (; read < 4; ++read) {
        const auto number = readNumber(text);
        if (!number)
            break;
        numbers[read] = *number;
    }
    if (read == 4)
        return Frame { numbers[0], numbers[1], numbers[2], numbers[3] };
    // Two numbers count only when nothing but space follows, so "10 20 800" and "800 600 x" both
    // give no frame.
    const bool onlySpaceLeft = std::all_of(text.begin(), text.end(), isSpace);
    if (read == 2 && onlySpaceLeft)
        return Frame { 0, 0, numbers[0], numbers[1], false };
    return std::nullopt;
}

bool maySave(const WindowState& state)
{
    // A maximized or full-screen window has the screen's size; saving that would overwrite the
    // normal size to return to.
    return !state.maximized && !state.minimized && !state.fullScreen;
}

Frame toSave(const Frame& current, bool canPlaceWindows)
{
    if (canPlaceWindows)
        return Frame { current.x, current.y, current.width, current.height };
    // Without placing, x and y carry no meaning; placed is false, so format leaves them out.
    return Frame { 0, 0, current.width, current.height, false };
}

Restored restore(const Frame& saved, bool canPlaceWindows)
{
    Restored restored;
    // One length below its minimum discards the whole size, but the position can still come back
    // alone.
    if (saved.width >= minimumWidth && saved.height >= minimumHeight)
        restored.size = saved;
    if (canPlaceWindows && saved.placed)
        restored.position = saved;
    return restored;
}

Size firstWindowSize(const Size& workArea)
{
    if (workArea.width <= 0 || workArea.height <= 0)
        return defaultSize;
    const auto fit = [](int wanted, int area, int minimum) {
        // In an area 1000 wide the room is 900, so a wanted 1200 becomes 900. A result under the
        // minimum is raised to it, but the area itself is the final limit. The long long keeps the
        // product from overflowing.
        const int room = static_cast<int>(static_cast<long long>(area) * 9 / 10);
        return std::min(area, std::max(minimum, std::min(wanted, room)));
    };
    return { fit(defaultSize.width, workArea.width, minimumWidth), fit(defaultSize.height, workArea.height, minimumHeight) };
}

Restored besideOpener(const Frame& opener, bool canPlaceWindows)
{
    Restored restored;
    restored.size = opener;
    // The shifted window may reach past the screen's edge until fitted moves it back.
    if (canPlaceWindows)
        restored.position = Frame { opener.x + newWindowOffset, opener.y + newWindowOffset, opener.width, opener.height };
    return restored;
}

Restored fitted(const Restored& restored, const Area& area)
{
    if (area.width <= 0 || area.height <= 0)
        return restored;
    Restored result = restored;
    // The minimum gives way to the room: with a minimum of 400, a length of 200 becomes 400 in a
    // room of 1000 but 300 in a room of 300.
    const auto fitLength = [](int length, int room, int minimum) { return std::min(std::max(length, std::min(minimum, room)), room); };
    if (result.size) {
        result.size->width = fitLength(result.size->width, area.width, minimumWidth);
        result.size->height = fitLength(result.size->height, area.height, minimumHeight);
    }
    if (result.position) {
        // The window's extent is its new size, or the one it has where only
        // its place comes back.
        const Frame& extent = result.size ? *result.size : *result.position;
        const auto fitStart = [](long long start, long long length, long long areaStart, long long areaLength) {
            // For an area from 0 to 1000 and a length of 300 the last start is 700: 900 becomes
            // 700 and -50 becomes 0. A window longer than the area starts at its edge, and the
            // bounds stay in the order std::clamp requires.
            const long long last = areaStart + std::max(0LL, areaLength - length);
            return static_cast<int>(std::clamp(start, areaStart, last));
        };
        result.position->x = fitStart(result.position->x, extent.width, area.x, area.width);
        result.position->y = fitStart(result.position->y, extent.height, area.y, area.height);
        // The position carries lengths too; they follow the fitted size so the two frames agree.
        if (result.size) {
            result.position->width = result.size->width;
            result.position->height = result.size->height;
        }
    }
    return result;
}

std::optional<Frame> load(const std::string& frameName)
{
    const auto saved = UserDefaults::string(key(frameName));
    // Nothing saved and text that parse refuses look the same to the caller.
    return saved ? parse(*saved) : std::nullopt;
}

void save(const std::string& frameName, const Frame& frame)
{
    // A frame that cannot be kept costs the next run only the window's
    // place on the screen, so its failure is not reported.
    UserDefaults::setString(key(frameName), format(frame));
}

} // namespace corvala::SavedFrame
