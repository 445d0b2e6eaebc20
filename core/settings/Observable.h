#pragma once

#include <cstddef>
#include <functional>
#include <map>

namespace corvala {

// A model that tells its observers of each change of a property once it has
// stored the new value, so that an observer may redraw from the model at once.
class Observable {
public:
    using Token = std::size_t;

    Token observe(std::function<void()> changed)
    {
        const Token token = ++m_lastToken;
        m_observers.emplace(token, std::move(changed));
        return token;
    }
    void unobserve(Token token) { m_observers.erase(token); }

protected:
    void announceChange()
    {
        // An observer may unobserve, or observe anew, while it is told.
        auto observers = m_observers;
        for (auto& [token, observer] : observers) {
            if (m_observers.contains(token))
                observer();
        }
    }

private:
    std::map<Token, std::function<void()>> m_observers;
    Token m_lastToken = 0;
};

} // namespace corvala
