#pragma once

#include <gtk/gtk.h>

#include <string>

// The pieces both settings forms are made of: grouped sections in the GNOME
// preferences style, labelled rows, the small dimmed notes, the red problem
// line and the button row at the trailing edge.
namespace corvala::ui::FormParts {

// A vertical stack of the given width, put into content; its height follows
// its content. Answers the widget to place in the window.
GtkWidget* stack(int width, GtkWidget** content);
// A section with a header (HdyPreferencesGroup).
GtkWidget* section(const char* header);
// A row with a label and a control at its trailing edge, added to the section.
GtkWidget* addRow(GtkWidget* section, const char* label, GtkWidget* control);
// The section's last row: an explanatory note, smaller and dimmed.
GtkWidget* addNote(GtkWidget* section, const char* name);
GtkWidget* entry(const char* name, const char* placeholder);
// The problem line; hidden (taking no space) until it has a text.
GtkWidget* problemLine();
// "Cancel" and the default button, at the trailing edge.
GtkWidget* buttonRow(const char* saveTitle, GtkWidget** cancel, GtkWidget** save);

// Sets a label's text only when it differs.
void setLabelText(GtkWidget* label, const std::string& text);
// Sets an entry's text only when it differs, so that a redraw caused by the
// user's own typing never moves the cursor; the handler is kept from writing
// the text back.
void setEntryText(GtkWidget* entry, gulong changedHandler, const std::string& text);
void showProblem(GtkWidget* line, const std::string* problem);

} // namespace corvala::ui::FormParts
