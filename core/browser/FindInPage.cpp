#include "core/browser/FindInPage.h"

#include "core/base/Translation.h"

namespace corvala::FindInPage {

void Matches::search(const std::string& text)
{
    m_text = text;
    m_total.reset();
    m_index = 1;
}

void Matches::counted(unsigned count)
{
    if (m_text.empty())
        return;
    m_total = count;
    // The index is only kept within what is known; the engine's own place
    // was never beyond the last match.
    if (count > 0 && count <= maximumCount && m_index > count)
        m_index = count;
}

void Matches::notFound()
{
    if (!m_text.empty())
        m_total = 0;
}

void Matches::next()
{
    if (!m_total || *m_total == 0)
        return;
    if (*m_total > maximumCount) {
        ++m_index;
        return;
    }
    m_index = m_index % *m_total + 1;
}

void Matches::previous()
{
    if (!m_total || *m_total == 0)
        return;
    if (*m_total > maximumCount) {
        // Without the whole count the wrap from the first match has nowhere known to land.
        if (m_index > 1)
            --m_index;
        return;
    }
    m_index = m_index == 1 ? *m_total : m_index - 1;
}

void Matches::reset()
{
    m_total.reset();
    m_index = 1;
}

std::optional<unsigned> Matches::current() const
{
    if (!m_total || *m_total == 0 || *m_total > maximumCount)
        return std::nullopt;
    return m_index;
}

std::string Matches::label() const
{
    if (m_text.empty() || !m_total)
        return {};
    if (*m_total == 0)
        return tr("No matches");
    if (*m_total > maximumCount)
        return fill(trn("More than {1} match", "More than {1} matches", maximumCount), { std::to_string(maximumCount) });
    // Translators: the match that is selected, then how many there are, as "3 of 12".
    return fill(trc("find matches", "{1} of {2}"), { std::to_string(m_index), std::to_string(*m_total) });
}

FieldAction actionForKey(FieldKey key, bool shift)
{
    switch (key) {
    case FieldKey::Return:
        return shift ? FieldAction::Previous : FieldAction::Next;
    case FieldKey::Escape:
        return FieldAction::Close;
    case FieldKey::Other:
        break;
    }
    return FieldAction::None;
}

} // namespace corvala::FindInPage
