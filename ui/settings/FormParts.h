#pragma once

#include <gtk/gtk.h>

#include <string>

// The pieces both settings forms are made of: grouped sections in the GNOME
// preferences style, labelled rows, the small dimmed notes, the red problem
// lines and the button row at the trailing edge.
namespace corvala::ui::FormParts {

// A section with a header (HdyPreferencesGroup).
GtkWidget* section(const char* header);
// A row with a label and a control at its trailing edge, added to the
// section; the control is named by the label.
GtkWidget* addRow(GtkWidget* section, const char* label, GtkWidget* control);
// A row with a label above a text field that takes the row's width, so that
// the row reflows with large text instead of squeezing its label.
GtkWidget* addFieldRow(GtkWidget* section, const char* label, GtkWidget* field);
// A row under a field's row for the reason a save refused the field; hidden
// (taking no space) until it has one. Answers its label.
GtkWidget* addFieldProblem(GtkWidget* section, const char* name);
// The section's last row: an explanatory note, smaller and dimmed.
GtkWidget* addNote(GtkWidget* section, const char* name);
GtkWidget* entry(const char* name, const char* placeholder);
// The line for a problem that concerns no field; hidden (taking no space)
// until it has a text.
GtkWidget* problemLine();
// "Cancel" and the default button, at the trailing edge.
GtkWidget* buttonRow(const char* saveTitle, GtkWidget** cancel, GtkWidget** save);

// Sets a label's text only when it differs.
void setLabelText(GtkWidget* label, const std::string& text);
// Sets an entry's text only when it differs, so that a redraw caused by the
// user's own typing never moves the cursor or writes the model again.
void setEntryText(GtkWidget* entry, const std::string& text);
void showProblem(GtkWidget* line, const std::string* problem);
// Marks the field as refused for the problem, shown in its problem row and
// read as the field's description (ATK's DESCRIBED_BY), or clears the mark.
void markField(GtkWidget* field, GtkWidget* message, const std::string* problem);

} // namespace corvala::ui::FormParts
