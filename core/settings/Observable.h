#pragma once

#include <cstddef>
#include <functional>
#include <map>

namespace corvala {

// A model that announces each change of a property to its observers before it
// stores the new value. Observers that redraw from the model should do so once
// the announcement has passed (the display layer redraws on its next idle).
class Observable {
public:
    using Token = std::size_t;

    Token observe(std::function<void()> willChange)
    {
        const Token token = ++m_lastToken;
        m_observers.emplace(token, std::move(willChange));
        return token;
    }
    void unobserve(Token token) { m_observers.erase(token); }

protected:
    void announceChange()
    {
        // An observer may unobserve while it is told.
        auto observers = m_observers;
        for (auto& [token, observer] : observers)
            observer();
    }

private:
    std::map<Token, std::function<void()>> m_observers;
    Token m_lastToken = 0;
};

} // namespace corvala
