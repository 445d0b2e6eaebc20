/*
 * Walks the windows by a shared index: next() puts the question to one window and returns, and
 * that window's answer calls next() again or finish(). Reaching the end of the list is what gives
 * true, so an empty list answers before ask() has returned.
 */
#include "core/app/LeaveQuestions.h"

#include <utility>

namespace corvala {

std::shared_ptr<LeaveQuestions> LeaveQuestions::ask(std::vector<std::weak_ptr<AppWindow>> windows, std::function<void(bool leave)> done)
{
    auto questions = std::shared_ptr<LeaveQuestions>(new LeaveQuestions(std::move(windows), std::move(done)));
    questions->next();
    return questions;
}

LeaveQuestions::LeaveQuestions(std::vector<std::weak_ptr<AppWindow>> windows, std::function<void(bool)> done)
    : m_windows(std::move(windows))
    , m_done(std::move(done))
{
}

void LeaveQuestions::next()
{
    while (m_next < m_windows.size()) {
        // The index moves on before the question is put, because an answer given at once re-enters
        // next() from inside askToLeave.
        auto window = m_windows[m_next++].lock();
        if (!window)
            continue;
        // The window may answer at once, inside this call, or much later; the
        // round may be dropped in between.
        window->askToLeave([weak = weak_from_this()](bool leave) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!leave) {
                self->finish(false);
                return;
            }
            self->next();
        });
        return;
    }
    finish(true);
}

void LeaveQuestions::finish(bool leave)
{
    // Emptying m_done before the call means it runs at most once.
    if (auto done = std::exchange(m_done, nullptr))
        done(leave);
}

} // namespace corvala
