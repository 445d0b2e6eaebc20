#include "ui/settings/FormParts.h"

#include "core/base/Translation.h"
#include "ui/base/Appearance.h"
#include "ui/base/ProcessState.h"

#include <handy.h>

namespace corvala::ui::FormParts {

namespace {

void installStyle()
{
    // libhandy's widgets need it started; it follows the desktop's dark style from then on.
    followDesktopAppearance();
    // The error colour follows the theme; mixing in a little of the text colour
    // keeps it readable on dark backgrounds as well as light ones.
    installStyleOnce("corvala-form",
        "label.corvala-problem { color: mix(@error_color, @theme_fg_color, 0.25); }\n"
        "row.corvala-note { padding: 10px 12px; }\n");
}

void addClass(GtkWidget* widget, const char* name)
{
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

} // namespace

GtkWidget* stack(int width, GtkWidget** content)
{
    installStyle();
    *content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(*content, width, -1);
    // A clamp keeps the natural width at the given width, so that long row
    // titles wrap instead of widening the window.
    GtkWidget* clamp = hdy_clamp_new();
    hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), width);
    hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), width);
    gtk_container_add(GTK_CONTAINER(clamp), *content);
    return clamp;
}

GtkWidget* section(const char* header)
{
    installStyle();
    GtkWidget* group = hdy_preferences_group_new();
    hdy_preferences_group_set_title(HDY_PREFERENCES_GROUP(group), header);
    // The title's label is the group's own and hidden from assistive
    // technologies; the group takes its text as its name instead.
    atk_object_set_name(gtk_widget_get_accessible(group), header);
    gtk_widget_set_margin_start(group, 20);
    gtk_widget_set_margin_end(group, 20);
    gtk_widget_set_margin_top(group, 20);
    return group;
}

GtkWidget* addRow(GtkWidget* section, const char* label, GtkWidget* control)
{
    GtkWidget* row = hdy_action_row_new();
    hdy_preferences_row_set_title(HDY_PREFERENCES_ROW(row), label);
    // A long label wraps rather than losing its end.
    hdy_action_row_set_title_lines(HDY_ACTION_ROW(row), 0);
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
    // Likewise the row's title label: a screen reader names the control by it.
    atk_object_set_name(gtk_widget_get_accessible(control), label);
    gtk_container_add(GTK_CONTAINER(row), control);
    gtk_container_add(GTK_CONTAINER(section), row);
    return row;
}

GtkWidget* addNote(GtkWidget* section, const char* name)
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_widget_set_name(label, name);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // Without a small natural width a wrapping label asks for its whole text
    // on one line and widens the form.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    gtk_widget_set_hexpand(label, TRUE);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_scale_new(PANGO_SCALE_SMALL));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    addClass(label, GTK_STYLE_CLASS_DIM_LABEL);

    // A preferences row, so that the note is the section's last row inside
    // its boxed list rather than a footer under it.
    GtkWidget* row = GTK_WIDGET(g_object_new(HDY_TYPE_PREFERENCES_ROW, nullptr));
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_widget_set_can_focus(row, FALSE);
    addClass(row, "corvala-note");
    gtk_container_add(GTK_CONTAINER(row), label);
    gtk_container_add(GTK_CONTAINER(section), row);
    return label;
}

GtkWidget* entry(const char* name, const char* placeholder)
{
    GtkWidget* field = gtk_entry_new();
    gtk_widget_set_name(field, name);
    if (placeholder)
        gtk_entry_set_placeholder_text(GTK_ENTRY(field), placeholder);
    // Return in a field presses the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(field), 28);
    return field;
}

GtkWidget* problemLine()
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_widget_set_name(label, "problem");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_focus(label, FALSE);
    gtk_widget_set_margin_start(label, 20);
    gtk_widget_set_margin_end(label, 20);
    gtk_widget_set_margin_top(label, 16);
    addClass(label, "corvala-problem");
    gtk_widget_set_no_show_all(label, TRUE);
    return label;
}

GtkWidget* buttonRow(const char* saveTitle, GtkWidget** cancel, GtkWidget** save)
{
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_start(row, 20);
    gtk_widget_set_margin_end(row, 20);
    gtk_widget_set_margin_top(row, 20);
    gtk_widget_set_margin_bottom(row, 20);

    *cancel = gtk_button_new_with_label(tr("Cancel").c_str());
    gtk_widget_set_name(*cancel, "cancel");
    *save = gtk_button_new_with_label(saveTitle);
    gtk_widget_set_name(*save, "save");
    gtk_widget_set_can_default(*save, TRUE);
    addClass(*save, GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_container_add(GTK_CONTAINER(row), *cancel);
    gtk_container_add(GTK_CONTAINER(row), *save);
    return row;
}

void setLabelText(GtkWidget* label, const std::string& text)
{
    if (text != gtk_label_get_text(GTK_LABEL(label)))
        gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void setEntryText(GtkWidget* entry, gulong changedHandler, const std::string& text)
{
    if (text == gtk_entry_get_text(GTK_ENTRY(entry)))
        return;
    if (changedHandler)
        g_signal_handler_block(entry, changedHandler);
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    if (changedHandler)
        g_signal_handler_unblock(entry, changedHandler);
}

void showProblem(GtkWidget* line, const std::string* problem)
{
    if (problem)
        setLabelText(line, *problem);
    gtk_widget_set_visible(line, problem != nullptr);
}

} // namespace corvala::ui::FormParts
