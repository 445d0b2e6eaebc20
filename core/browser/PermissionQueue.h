#pragma once

#include "core/browser/PermissionRules.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvala {

// The questions one window's page has asked, shown one at a time in the
// order they came. Each is answered exactly once: by the user, by a closed
// bar (Block), by the page going away (Block for all), or by a remembered
// answer to an earlier question that settles it too.
class PermissionQueue {
public:
    struct Question {
        // The caller's handle on the engine's request.
        unsigned id = 0;
        std::string origin;
        std::vector<PermissionKind> kinds;
    };
    struct Answer {
        unsigned id = 0;
        bool allow = false;

        bool operator==(const Answer&) const = default;
    };

    // Adds a question; answers whether it is the one to show now.
    bool add(Question question);
    // The question shown now, if any.
    const Question* current() const;

    // The user's answer to the current question, then the answers of the
    // queued questions that it settles when it is remembered (the same
    // origin, every kind decided by it or before it). remembered gives the
    // stored decisions after this answer has been stored.
    std::vector<Answer> answer(
        bool allow, const std::function<std::optional<PermissionDecision>(const std::string&, PermissionKind)>& remembered);
    // The page went away: every question is answered Block.
    std::vector<Answer> clear();
    bool empty() const { return m_questions.empty(); }

private:
    std::deque<Question> m_questions;
};

} // namespace corvala
