#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// Keeps each web address in a wrapping label's text from breaking between
// its scheme and its host (core/base/AddressBreaks), and from taking a
// hyphen at a character wrap, for the text it shows now and every text it
// is given later. The label's other attributes stay as they are.
void keepAddressesWhole(GtkLabel* label);

} // namespace corvala::ui
