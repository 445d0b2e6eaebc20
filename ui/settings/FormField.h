#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// A text field of the settings forms. While it carries the error style (a
// refused save marked it), assistive technologies read it as invalid
// (ATK_STATE_INVALID_ENTRY), which a plain GtkEntry never says.
GtkWidget* formFieldNew();

} // namespace corvala::ui
