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

    bool operator==(const Frame&) const = default;
};

// "x y width height", four decimal integers separated by spaces.
std::string format(const Frame& frame);
// Reads what format() writes. As the C library reads "%d %d %d %d": space
// before each number is skipped, each may carry a sign, and whatever follows
// the fourth number is ignored. Anything else, or a number beyond the range
// of int, is no frame.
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

// What a display server lets a client do with its saved frame. Wayland gives
// a client no say over where its top-level windows go; X11 does.
struct Restored {
    std::optional<Frame> size;
    std::optional<Frame> position;
};
// The size comes back when it is at least the minimum, the position only
// where the client may place its windows.
Restored restore(const Frame& saved, bool canPlaceWindows);
// A window a page opens takes its opener's size everywhere and, where the
// client may place windows, stands beside it.
Restored besideOpener(const Frame& opener, bool canPlaceWindows);

// The frame saved under the name in the user's defaults, and saving it there.
std::optional<Frame> load(const std::string& autosaveName);
void save(const std::string& autosaveName, const Frame& frame);

} // namespace corvala::SavedFrame
