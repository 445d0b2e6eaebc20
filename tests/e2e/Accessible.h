#pragma once

// What a screen reader reads of the running applications: their accessible
// objects on the session's accessibility bus (AT-SPI), walked as an assistive
// technology walks them. It lets a test read texts that no window title
// carries, such as the cover's line or a form's labels, in another process.
// An application is on the bus only when its environment lets GTK load its
// accessibility bridge, which tests/gui-run.sh turns off for the others
// (NO_AT_BRIDGE=1): a test that reads texts starts Corvala without it.
#include <string>
#include <vector>

namespace corvala::testing {

// The names (for a label, its text) of every accessible object of the
// applications whose accessible name is application, depth first; empty when
// there is no accessibility bus or no such application yet.
std::vector<std::string> accessibleNames(const std::string& application);

// One accessible object as a screen reader reads it.
struct AccessibleNode {
    std::string name;
    std::string role;
    std::string description;
    // Its text, when it has the Text interface.
    std::string text;
};
std::vector<AccessibleNode> accessibleNodes(const std::string& application);

// Reads the text of every object of the application whose text is the one
// given, the way a screen reader reads along a line: at, before and after
// each offset, by character, word, sentence and line. Answers how many
// objects it read.
int readAlong(const std::string& application, const std::string& text);

} // namespace corvala::testing
