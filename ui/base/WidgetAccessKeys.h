#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// Gives the buttons and the fields' labels inside a window (or any widget)
// access keys, each one no other of them has (AccessKeys::assign), so that
// Alt and the key press a button or move to a field. A label or button that
// has one keeps it; a field's label gets one only when it names its field
// (gtk_label_set_mnemonic_widget). Called once the widget is built.
void giveAccessKeys(GtkWidget* root);

} // namespace corvala::ui
