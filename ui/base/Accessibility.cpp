/*
 * Gives widgets the names, descriptions, relations and live-region attributes that ATK passes to
 * assistive technologies. A live label is a GtkLabel subclass whose class names its own accessible
 * type; GTK creates that accessible on demand, and its overridden methods change the role and
 * extend the attributes. The setters work on any widget through accessibleOf() and do nothing when
 * there is no accessible.
 */
#include "ui/base/Accessibility.h"

#include <gtk/gtk-a11y.h>

namespace corvala::ui {

namespace {

// GTK 3 gives a widget's accessible its role and attributes from the
// widget's class, so a live label is a label of a class of its own whose
// accessible adds the live region's attributes to a label's.
struct LiveLabelAccessible {
    // The parent comes first in each of these structs, because GObject treats a pointer to the
    // instance or class as a pointer to its parent's.
    GtkLabelAccessible parent;
};
struct LiveLabelAccessibleClass {
    GtkLabelAccessibleClass parent;
};
struct LiveLabel {
    GtkLabel parent;
};
struct LiveLabelClass {
    GtkLabelClass parent;
};

// These macros define the get_type functions and parent class pointers used below, and expect the
// class_init and init functions under exactly these names.
G_DEFINE_TYPE(LiveLabelAccessible, live_label_accessible, GTK_TYPE_LABEL_ACCESSIBLE)
G_DEFINE_TYPE(LiveLabel, live_label, GTK_TYPE_LABEL)

AtkAttributeSet* addAttribute(AtkAttributeSet* attributes, const char* name, const char* value)
{
    // Whoever receives the set frees it with atk_attribute_set_free, which calls g_free on the
    // entry and both strings, so all three come from GLib's allocator.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    // Appending to an empty (null) list makes a new head, so callers must keep the returned
    // pointer.
    return g_slist_append(attributes, attribute);
}

AtkAttributeSet* liveAttributes(AtkObject* object)
{
    // Starts from the label's own attributes, so that they are still reported beside the four
    // added here.
    auto* parentClass = ATK_OBJECT_CLASS(live_label_accessible_parent_class);
    AtkAttributeSet* attributes = parentClass->get_attributes ? parentClass->get_attributes(object) : nullptr;
    // Polite: spoken after what is being said; atomic: the whole text, not
    // only the part that changed, since a status line is read as one.
    for (const char* name : { "live", "container-live" })
        attributes = addAttribute(attributes, name, "polite");
    for (const char* name : { "atomic", "container-atomic" })
        attributes = addAttribute(attributes, name, "true");
    return attributes;
}

void liveInitialize(AtkObject* object, gpointer data)
{
    // The parent goes first: it sets the label role, which would otherwise overwrite the one set
    // below.
    ATK_OBJECT_CLASS(live_label_accessible_parent_class)->initialize(object, data);
    object->role = ATK_ROLE_STATUSBAR;
}

void live_label_accessible_class_init(LiveLabelAccessibleClass* klass)
{
    auto* atkClass = ATK_OBJECT_CLASS(klass);
    atkClass->get_attributes = liveAttributes;
    atkClass->initialize = liveInitialize;
}

void live_label_accessible_init(LiveLabelAccessible*) { }

void live_label_class_init(LiveLabelClass* klass)
{
    // Set on the class, so it holds for every live label before its accessible is first asked for.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), live_label_accessible_get_type());
}

void live_label_init(LiveLabel*) { }

AtkObject* accessibleOf(GtkWidget* widget)
{
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

void changeRelation(GtkWidget* widget, GtkWidget* message, bool add)
{
    AtkObject* described = accessibleOf(widget);
    AtkObject* describing = accessibleOf(message);
    if (!described || !describing)
        return;
    // Returns a reference of our own, released at the end, as is the one for the reverse set.
    AtkRelationSet* relations = atk_object_ref_relation_set(described);
    if (add) {
        // Adds to an existing relation of this type, so a widget may be described by several
        // messages.
        atk_relation_set_add_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY, describing);
        AtkRelationSet* reverse = atk_object_ref_relation_set(describing);
        atk_relation_set_add_relation_by_type(reverse, ATK_RELATION_DESCRIPTION_FOR, described);
        g_object_unref(reverse);
    } else if (AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY)) {
        // Takes out this message alone; other messages describing the widget stay.
        atk_relation_remove_target(relation, describing);
    }
    g_object_unref(relations);
}

} // namespace

GtkWidget* liveLabelNew(const char* text)
{
    auto* label = GTK_WIDGET(g_object_new(live_label_get_type(), nullptr));
    // A null text leaves the label empty.
    if (text)
        gtk_label_set_text(GTK_LABEL(label), text);
    return label;
}

bool isLiveLabel(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, live_label_get_type());
}

void setAccessibleName(GtkWidget* widget, const std::string& name)
{
    if (AtkObject* object = accessibleOf(widget))
        atk_object_set_name(object, name.c_str());
}

void setAccessibleDescription(GtkWidget* widget, const std::string& description)
{
    if (AtkObject* object = accessibleOf(widget))
        atk_object_set_description(object, description.c_str());
}

void setDescribedBy(GtkWidget* widget, GtkWidget* message)
{
    changeRelation(widget, message, true);
}

void clearDescribedBy(GtkWidget* widget, GtkWidget* message)
{
    changeRelation(widget, message, false);
}

} // namespace corvala::ui
