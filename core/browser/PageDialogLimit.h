#pragma once

#include <chrono>
#include <optional>

namespace corvala {

// How a page's alert, confirm and prompt are met, so that a page that asks
// one after another cannot lock the user out. From the page's second dialog
// in a short time on, the dialog offers to stop the page's dialogs; once the
// user takes that offer, the page's later alerts, confirms and prompts are
// answered at once (confirm false, prompt null) until the window loads another
// page. The page's question before leaving it is not counted: it guards the
// user's own input.
class PageDialogLimit {
public:
    using Clock = std::chrono::steady_clock;
    // A dialog that follows the end of the page's last one within this time
    // counts as one more of a row.
    static constexpr std::chrono::seconds shortTime { 3 };

    enum class Reaction {
        Show,
        // Shown with "Don't let this page show more dialogs".
        ShowWithStopOffer,
        AnswerAtOnce,
    };

    Reaction requested(Clock::time_point now) const;
    // The dialog was answered; stopFurther: the user ticked the offer.
    void answered(Clock::time_point now, bool stopFurther);
    // The page's dialogs are answered at once from now on, as if the user had
    // taken the offer: the window is closing or Corvala quits under them.
    void silence() { m_silenced = true; }
    bool silenced() const { return m_silenced; }
    // The window shows another page: it starts afresh.
    void pageLoaded();

private:
    std::optional<Clock::time_point> m_lastAnswered;
    bool m_silenced = false;
};

} // namespace corvala
