#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Find in page: which match of the searched text is the current one and what
// the find bar says about it. The engine finds, highlights and counts; it
// tells the count, and which match it moved to only by moving there, so the
// place among the matches is kept here.
namespace corvala::FindInPage {

// The most matches that are counted; more are reported as more.
inline constexpr unsigned maximumCount = 1000;

class Matches {
public:
    // A new search for the text, from the page's start or the current
    // selection: the engine moves to the first match it finds.
    void search(const std::string& text);
    // The engine's count of the text's matches; more than maximumCount when
    // it stopped counting.
    void counted(unsigned count);
    // The engine found no match at all.
    void notFound();
    // The engine moves to the next or the previous match, wrapping around.
    void next();
    void previous();
    // The page changed beneath the search (a new page loaded): nothing is
    // known about the matches until the next search.
    void reset();

    const std::string& text() const { return m_text; }
    // The current match, from 1; none while the count is not known or there
    // are no matches.
    std::optional<unsigned> current() const;
    std::optional<unsigned> total() const { return m_total; }

    // What the find bar shows beside the field: "3 of 12", "No matches",
    // "More than 1000 matches", or nothing for an empty field or a count
    // still to come.
    std::string label() const;

private:
    std::string m_text;
    std::optional<unsigned> m_total;
    // Counted from 1, as the user counts; kept while the count is awaited.
    unsigned m_index = 1;
};

// What a key typed in the find field does there.
enum class FieldKey { Return, Escape, Other };
enum class FieldAction { None, Next, Previous, Close };
FieldAction actionForKey(FieldKey key, bool shift);

} // namespace corvala::FindInPage
