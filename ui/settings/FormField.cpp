/*
 * Defines a GtkEntry subclass whose accessible object reports the entry as invalid while it has
 * the error style class. The field's class names the accessible type, GTK creates that object for
 * the field, and refStateSet reads the style on each query, so no second flag has to be kept in
 * step.
 */
#include "ui/settings/FormField.h"

#include <gtk/gtk-a11y.h>

namespace {

struct CorvalaFormField {
    // GObject needs the parent structure as the first member, here and in the three structures
    // below.
    GtkEntry parent;
};
struct CorvalaFormFieldClass {
    GtkEntryClass parentClass;
};
struct CorvalaFormFieldAccessible {
    GtkEntryAccessible parent;
};
struct CorvalaFormFieldAccessibleClass {
    GtkEntryAccessibleClass parentClass;
};

GType corvala_form_field_get_type();
GType corvala_form_field_accessible_get_type();

G_DEFINE_TYPE(CorvalaFormFieldAccessible, corvala_form_field_accessible, GTK_TYPE_ENTRY_ACCESSIBLE)

AtkStateSet* refStateSet(AtkObject* accessible)
{
    // The parent's set comes with a reference that passes on to the caller, so it is extended and
    // not released here.
    AtkStateSet* states = ATK_OBJECT_CLASS(corvala_form_field_accessible_parent_class)->ref_state_set(accessible);
    GtkWidget* field = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    // The widget is null once the accessible has outlived it.
    if (field && gtk_style_context_has_class(gtk_widget_get_style_context(field), GTK_STYLE_CLASS_ERROR))
        atk_state_set_add_state(states, ATK_STATE_INVALID_ENTRY);
    return states;
}

void corvala_form_field_accessible_class_init(CorvalaFormFieldAccessibleClass* type)
{
    ATK_OBJECT_CLASS(type)->ref_state_set = refStateSet;
}

void corvala_form_field_accessible_init(CorvalaFormFieldAccessible*) { }

G_DEFINE_TYPE(CorvalaFormField, corvala_form_field, GTK_TYPE_ENTRY)

void corvala_form_field_class_init(CorvalaFormFieldClass* type)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(type), corvala_form_field_accessible_get_type());
}

void corvala_form_field_init(CorvalaFormField*) { }

} // namespace

namespace corvala::ui {

GtkWidget* formFieldNew()
{
    return GTK_WIDGET(g_object_new(corvala_form_field_get_type(), nullptr));
}

} // namespace corvala::ui
