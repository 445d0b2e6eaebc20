#include "ui/settings/FormParts.h"

#include "core/base/Translation.h"
#include "ui/base/AddressWrap.h"
#include "ui/base/Appearance.h"
#include "ui/base/ProcessState.h"
#include "ui/settings/FormField.h"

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
        "row.corvala-note { padding: 10px 12px; }\n"
        "row.corvala-field { padding: 8px 12px; }\n"
        "row.corvala-field-problem { padding: 0 12px 10px 12px; }\n");
}

void addClass(GtkWidget* widget, const char* name)
{
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

} // namespace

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
    // The form moves the focus between its controls; a row is no stop.
    gtk_widget_set_can_focus(row, FALSE);
    gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
    // Likewise the row's title label: a screen reader names the control by it.
    atk_object_set_name(gtk_widget_get_accessible(control), label);
    gtk_container_add(GTK_CONTAINER(row), control);
    gtk_container_add(GTK_CONTAINER(section), row);
    return row;
}

GtkWidget* addFieldRow(GtkWidget* section, const char* label, GtkWidget* field)
{
    GtkWidget* row = GTK_WIDGET(g_object_new(HDY_TYPE_PREFERENCES_ROW, nullptr));
    hdy_preferences_row_set_title(HDY_PREFERENCES_ROW(row), label);
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), FALSE);
    // The form moves the focus between its controls; a row is no stop.
    gtk_widget_set_can_focus(row, FALSE);
    addClass(row, "corvala-field");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* title = gtk_label_new(label);
    gtk_widget_set_name(title, "title");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_label_set_line_wrap(GTK_LABEL(title), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(title), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(title), 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(title), field);
    gtk_widget_set_hexpand(field, TRUE);
    atk_object_set_name(gtk_widget_get_accessible(field), label);
    gtk_container_add(GTK_CONTAINER(column), title);
    gtk_container_add(GTK_CONTAINER(column), field);
    gtk_container_add(GTK_CONTAINER(row), column);
    gtk_container_add(GTK_CONTAINER(section), row);
    return row;
}

namespace {

GtkWidget* smallLabel(const char* name)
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
    keepAddressesWhole(GTK_LABEL(label));
    return label;
}

// A row of the section's boxed list that holds a label and takes no focus.
GtkWidget* labelRow(GtkWidget* section, GtkWidget* label, const char* style)
{
    GtkWidget* row = GTK_WIDGET(g_object_new(HDY_TYPE_PREFERENCES_ROW, nullptr));
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_list_box_row_set_selectable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_widget_set_can_focus(row, FALSE);
    addClass(row, style);
    gtk_container_add(GTK_CONTAINER(row), label);
    gtk_container_add(GTK_CONTAINER(section), row);
    return row;
}

} // namespace

GtkWidget* addFieldProblem(GtkWidget* section, const char* name)
{
    GtkWidget* label = smallLabel(name);
    addClass(label, "corvala-problem");
    // A screen reader speaks a notification when it appears.
    atk_object_set_role(gtk_widget_get_accessible(label), ATK_ROLE_NOTIFICATION);
    GtkWidget* row = labelRow(section, label, "corvala-field-problem");
    gtk_widget_set_no_show_all(row, TRUE);
    gtk_widget_show(label);
    return label;
}

GtkWidget* addNote(GtkWidget* section, const char* name)
{
    GtkWidget* label = smallLabel(name);
    markSecondaryText(label);
    // A preferences row, so that the note is the section's last row inside
    // its boxed list rather than a footer under it.
    labelRow(section, label, "corvala-note");
    return label;
}

GtkWidget* entry(const char* name, const char* placeholder)
{
    GtkWidget* field = formFieldNew();
    gtk_widget_set_name(field, name);
    if (placeholder)
        gtk_entry_set_placeholder_text(GTK_ENTRY(field), placeholder);
    // Return in a field presses the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
    // The field takes its row's width; this is only its least.
    gtk_entry_set_width_chars(GTK_ENTRY(field), 12);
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
    atk_object_set_role(gtk_widget_get_accessible(label), ATK_ROLE_NOTIFICATION);
    gtk_widget_set_no_show_all(label, TRUE);
    keepAddressesWhole(GTK_LABEL(label));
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

void setEntryText(GtkWidget* entry, const std::string& text)
{
    if (text != gtk_entry_get_text(GTK_ENTRY(entry)))
        gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

void showProblem(GtkWidget* line, const std::string* problem)
{
    if (problem)
        setLabelText(line, *problem);
    gtk_widget_set_visible(line, problem != nullptr);
}

void markField(GtkWidget* field, GtkWidget* message, const std::string* problem)
{
    AtkObject* fieldAccessible = gtk_widget_get_accessible(field);
    AtkObject* messageAccessible = gtk_widget_get_accessible(message);
    GtkStyleContext* style = gtk_widget_get_style_context(field);
    const bool wasMarked = gtk_style_context_has_class(style, GTK_STYLE_CLASS_ERROR);
    if (problem) {
        setLabelText(message, *problem);
        gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
        atk_object_set_description(fieldAccessible, problem->c_str());
        if (!wasMarked) {
            atk_object_add_relationship(fieldAccessible, ATK_RELATION_DESCRIBED_BY, messageAccessible);
            atk_object_add_relationship(messageAccessible, ATK_RELATION_DESCRIPTION_FOR, fieldAccessible);
        }
    } else if (wasMarked) {
        gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
        atk_object_set_description(fieldAccessible, "");
        atk_object_remove_relationship(fieldAccessible, ATK_RELATION_DESCRIBED_BY, messageAccessible);
        atk_object_remove_relationship(messageAccessible, ATK_RELATION_DESCRIPTION_FOR, fieldAccessible);
    }
    if (wasMarked != (problem != nullptr))
        atk_object_notify_state_change(fieldAccessible, ATK_STATE_INVALID_ENTRY, problem != nullptr);
    gtk_widget_set_visible(gtk_widget_get_parent(message), problem != nullptr);
}

} // namespace corvala::ui::FormParts
