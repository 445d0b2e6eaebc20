#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// The limits on what a page makes the desktop do without the user: new
// windows and addresses handed to the default application. Without them one
// click on a page that calls window.open in a loop opens hundreds of windows,
// and a page that navigates to another site in a loop hands the browser an
// address after another.
namespace corvala::PageRequests {

// At most one new window per user activation (a click or a key press in the
// window), as browsers allow: the page's further requests in the same
// activation are refused. A request the engine does not count as the user's
// (no user gesture) is refused too.
class WindowRequests {
public:
    // A click or a key press reached the window.
    void userActivated() { ++m_activation; }
    // Whether the page's request for a new window is granted; a granted one
    // uses the activation up.
    bool mayOpen(bool isUserGesture);

private:
    unsigned long m_activation = 0;
    unsigned long m_used = 0;
};

// The page windows one run keeps open at most, a figure a user never reaches
// by hand; past it a page's request for another is refused.
constexpr std::size_t mostPageWindows = 50;
bool mayMakePageWindow(std::size_t openPageWindows);

// Addresses handed to the default application without a user activation: at
// most one per page load, and none within a short time of the last one (a
// page that reloads itself to hand out another gets no further).
class HandOuts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds shortTime { 10 };

    // Whether the address goes out; one the user asked for always does.
    bool mayHandOut(bool withUserActivation, Clock::time_point now);
    // The window shows another page.
    void pageLoaded() { m_handedOutThisPage = false; }

private:
    bool m_handedOutThisPage = false;
    std::optional<Clock::time_point> m_last;
};

enum class Blocked {
    Windows,
    Addresses,
};

// The window's notice that it blocked what the page tried.
std::string blockedNotice(Blocked what);

} // namespace corvala::PageRequests
