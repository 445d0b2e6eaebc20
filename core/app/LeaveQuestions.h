#pragma once

#include "core/app/AppWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvala {

// The pages asked, one after another, whether they may be left before
// Corvala quits: each window in turn asks its page (AppWindow::askToLeave),
// so that only one question is on the screen at a time. The first page whose
// user chooses to stay ends the round with false; when every page may be
// left (a window closed meanwhile counts as left), it ends with true. Dropping
// the last reference to the round ends it without an answer: an answer that
// comes afterwards is ignored.
class LeaveQuestions : public std::enable_shared_from_this<LeaveQuestions> {
public:
    static std::shared_ptr<LeaveQuestions> ask(std::vector<std::weak_ptr<AppWindow>> windows, std::function<void(bool leave)> done);

private:
    LeaveQuestions(std::vector<std::weak_ptr<AppWindow>> windows, std::function<void(bool)> done);
    void next();
    void finish(bool leave);

    std::vector<std::weak_ptr<AppWindow>> m_windows;
    std::size_t m_next = 0;
    std::function<void(bool)> m_done;
};

} // namespace corvala
