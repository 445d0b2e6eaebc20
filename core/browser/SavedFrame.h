#pragma once

#include <optional>
#include <string>
#include <string_view>

// A browser window's frame as the user left it: the text it is saved as in
// the user's defaults, when it may be saved, and what of it comes back on
// which display server. The display layer reads the window and moves it.
namespace corvala::SavedFrame {

// A window smaller than this is never restored to its saved size.
inline constexpr int minimumWidth = 480;
inline constexpr int minimumHeight = 400;
// A window a page opens stands this far right of and below its opener.
inline constexpr int newWindowOffset = 24;

struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Whether x and y tell where the window stood. A frame saved where the
    // client may not place its windows has a size only.
    bool placed = true;

    bool operator==(const Frame&) const = default;
};

// "x y width height", four decimal integers separated by spaces; a frame
// without a place is "width height".
std::string format(const Frame& frame);
// Reads what format() writes. As the C library reads "%d %d %d %d": space
// before each number is skipped, each may carry a sign, and whatever follows
// the fourth number is ignored. Two numbers with nothing but space after them
// are a frame without a place. Anything else, or a number beyond the range of
// int, is no frame.
std::optional<Frame> parse(std::string_view text);

// What the window's state is when it moves or changes size.
struct WindowState {
    bool maximized = false;
    bool minimized = false;
    bool fullScreen = false;
};
// Only a frame the user can drag is saved: a maximised, minimised or full
// screen window would come back in a size nobody chose.
bool maySave(const WindowState& state);
// What is saved of the window's frame: all of it where the client may place
// its windows; elsewhere (Wayland) its size only, since the position a client
// reads there means nothing and would misplace the window in a later X11 session.
Frame toSave(const Frame& current, bool canPlaceWindows);

// What a display server lets a client do with its saved frame. Wayland gives
// a client no say over where its top-level windows go; X11 does.
struct Restored {
    std::optional<Frame> size;
    std::optional<Frame> position;
};
// The size comes back when it is at least the minimum, the position only
// where the client may place its windows and the frame has one.
Restored restore(const Frame& saved, bool canPlaceWindows);
// A window a page opens takes its opener's size everywhere and, where the
// client may place windows, stands beside it.
Restored besideOpener(const Frame& opener, bool canPlaceWindows);

// A monitor's work area: the part of its screen that windows may take, in
// the same coordinates as a frame's position.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The frame brought inside the work area of its monitor, so that a frame
// saved on a larger or another screen, or a new window placed beside one near
// the edge, never comes back partly or wholly off the screen: no larger than
// the area (nor smaller than the minimum where the area has room for it), and
// moved the least that puts all of it inside. An empty area (not known)
// changes nothing.
Restored fitted(const Restored& restored, const Area& workArea);

// The size of the first window of a run, before any frame is restored: the
// default size where the monitor's work area has room for it, else nine
// tenths of the work area in either direction, which leaves room for the
// window's title bar and borders; never below the minimum unless the work
// area itself is smaller. An empty work area (not known) gives the default.
struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};
inline constexpr Size defaultSize { 1280, 860 };
Size firstWindowSize(const Size& workArea);

// The frame saved under the name in the user's defaults, and saving it there.
std::optional<Frame> load(const std::string& frameName);
void save(const std::string& frameName, const Frame& frame);

} // namespace corvala::SavedFrame
