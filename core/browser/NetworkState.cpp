#include "core/browser/NetworkState.h"

#include <vector>

namespace corvala {

class NetworkState::Held final : public NetworkState::Watch {
public:
    Held(std::weak_ptr<Watchers> watchers, std::size_t number)
        : m_watchers(std::move(watchers))
        , m_number(number)
    {
    }
    ~Held() override
    {
        if (auto watchers = m_watchers.lock())
            watchers->calls.erase(m_number);
    }

private:
    std::weak_ptr<Watchers> m_watchers;
    std::size_t m_number;
};

NetworkState::NetworkState()
    : m_watchers(std::make_shared<Watchers>())
{
}

NetworkState::~NetworkState() = default;

std::unique_ptr<NetworkState::Watch> NetworkState::watch(std::function<void(bool available)> changed)
{
    const std::size_t number = m_watchers->next++;
    m_watchers->calls.emplace(number, std::move(changed));
    return std::make_unique<Held>(m_watchers, number);
}

void NetworkState::tell(bool available)
{
    // A call may drop its own watch or another one, or take a new one: each
    // watch held when the change came hears of it if it is still held when
    // its turn comes, and runs a copy of its call, which its drop leaves
    // intact.
    const auto watchers = m_watchers;
    std::vector<std::size_t> numbers;
    for (const auto& [number, call] : watchers->calls)
        numbers.push_back(number);
    for (std::size_t number : numbers) {
        auto it = watchers->calls.find(number);
        if (it == watchers->calls.end())
            continue;
        auto call = it->second;
        call(available);
    }
}

} // namespace corvala
