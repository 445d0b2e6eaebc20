#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The engine drops a navigation of the main frame that another one replaces
// before its response arrives: quick repeated clicks on a link that
// downloads start one download, not one each, and the others say nothing.
// This counts, for one window, the navigations to an address that were
// replaced by another to the same address, so that the download which does
// start can tell the user that the other clicks started nothing.
namespace corvala {

class DownloadClicks {
public:
    // A navigation of the main frame to the address begins.
    void navigation(const std::string& address);
    // The main frame's response was shown as a page: the clicks before it
    // were for that page.
    void shown();
    // A download of the address has started: how many clicks on it before
    // started nothing. The count starts again.
    std::size_t downloadStarted(const std::string& address);

private:
    std::optional<std::string> m_pending;
    std::size_t m_replaced = 0;
};

} // namespace corvala
