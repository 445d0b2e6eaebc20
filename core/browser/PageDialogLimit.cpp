/*
 * Chooses how a page's next dialog is met from the time of its last answer and a silenced flag,
 * which outranks the timing until another page loads.
 */
#include "core/browser/PageDialogLimit.h"

namespace corvala {

PageDialogLimit::Reaction PageDialogLimit::requested(Clock::time_point now) const
{
    if (m_silenced)
        return Reaction::AnswerAtOnce;
    if (m_lastAnswered && now - *m_lastAnswered < shortTime)
        return Reaction::ShowWithStopOffer;
    return Reaction::Show;
}

void PageDialogLimit::answered(Clock::time_point now, bool stopFurther)
{
    m_lastAnswered = now;
    if (stopFurther)
        m_silenced = true;
}

void PageDialogLimit::pageLoaded()
{
    m_lastAnswered.reset();
    m_silenced = false;
}

} // namespace corvala
