/*
 * Keeps a page's questions in a deque whose front is the one on show. add appends; answer and
 * clear take questions out and return their ids with a yes or no, which the caller must pass on.
 * After answer, current gives the next question to show.
 */
#include "core/browser/PermissionQueue.h"

#include <utility>

namespace corvala {

bool PermissionQueue::add(Question question)
{
    m_questions.push_back(std::move(question));
    // The size is 1 only if the queue was empty before, so a later question waits its turn.
    return m_questions.size() == 1;
}

// The pointer leads into the deque: it must not be used once answer or clear has removed that
// question.
const PermissionQueue::Question* PermissionQueue::current() const
{
    return m_questions.empty() ? nullptr : &m_questions.front();
}

std::vector<PermissionQueue::Answer> PermissionQueue::answer(
    bool allow, const std::function<std::optional<PermissionDecision>(const std::string&, PermissionKind)>& remembered)
{
    std::vector<Answer> answers;
    if (m_questions.empty())
        return answers;
    answers.push_back({ m_questions.front().id, allow });
    m_questions.pop_front();
    if (!remembered)
        return answers;
    // A question the remembered decisions now answer is not asked again: a
    // block of any of its kinds blocks it, an allow of all of them allows it.
    for (auto question = m_questions.begin(); question != m_questions.end();) {
        bool blocked = false;
        // A question without kinds starts as not allowed, or the empty loop would allow it.
        bool allAllowed = !question->kinds.empty();
        for (PermissionKind kind : question->kinds) {
            const auto decision = remembered(question->origin, kind);
            blocked = blocked || decision == PermissionDecision::Block;
            allAllowed = allAllowed && decision == PermissionDecision::Allow;
        }
        if (blocked || allAllowed) {
            answers.push_back({ question->id, !blocked });
            // erase returns the next question, so only the other branch steps forward.
            question = m_questions.erase(question);
        } else {
            ++question;
        }
    }
    return answers;
}

std::vector<PermissionQueue::Answer> PermissionQueue::clear()
{
    std::vector<Answer> answers;
    for (const auto& question : m_questions)
        answers.push_back({ question.id, false });
    m_questions.clear();
    return answers;
}

} // namespace corvala
