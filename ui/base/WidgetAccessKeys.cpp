/*
 * Walks a widget tree for buttons and field labels, brings their texts into mnemonic form, lets
 * AccessKeys::assign() choose over the whole set and writes the results back. The steps are joined
 * by position alone: widgets[i], labels[i] and assigned[i] belong together. Keys are compared
 * within one call, so pass the root that holds all the widgets shown together.
 */
#include "ui/base/WidgetAccessKeys.h"

#include "core/base/AccessKeys.h"

#include <string>
#include <vector>

namespace corvala::ui {

namespace {

// What takes an access key, in the order the widget tree holds it.
void collect(GtkWidget* widget, std::vector<GtkWidget*>& found)
{
    // A button with a label ends the descent, so the label inside it is not collected too. One
    // without a label is still a container and is searched below.
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
        found.push_back(widget);
        return;
    }
    if (GTK_IS_LABEL(widget) && gtk_label_get_mnemonic_widget(GTK_LABEL(widget))) {
        found.push_back(widget);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            collect(GTK_WIDGET(child->data), found);
        // Only the list's cells are freed; the children belong to their container.
        g_list_free(children);
    }
}

std::string textOf(GtkWidget* widget)
{
    if (GTK_IS_BUTTON(widget)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        std::string text = label ? label : "";
        if (gtk_button_get_use_underline(GTK_BUTTON(widget)))
            return text;
        // A label shown as written: its underscores are shown ones.
        std::string escaped;
        // Underlines are switched on later, when a lone underscore would mark a key: "a_b" becomes
        // "a__b", which still shows as "a_b".
        for (char c : text)
            escaped += c == '_' ? std::string("__") : std::string(1, c);
        return escaped;
    }
    if (gtk_label_get_use_underline(GTK_LABEL(widget)))
        return gtk_label_get_label(GTK_LABEL(widget));
    std::string escaped;
    for (const char* c = gtk_label_get_text(GTK_LABEL(widget)); *c; ++c)
        escaped += *c == '_' ? std::string("__") : std::string(1, *c);
    return escaped;
}

} // namespace

void giveAccessKeys(GtkWidget* root)
{
    std::vector<GtkWidget*> widgets;
    collect(root, widgets);
    std::vector<std::string> labels;
    for (GtkWidget* widget : widgets)
        labels.push_back(textOf(widget));
    const auto assigned = AccessKeys::assign(labels);
    for (std::size_t index = 0; index < widgets.size(); ++index) {
        if (GTK_IS_BUTTON(widgets[index])) {
            gtk_button_set_label(GTK_BUTTON(widgets[index]), assigned[index].c_str());
            gtk_button_set_use_underline(GTK_BUTTON(widgets[index]), TRUE);
        } else {
            gtk_label_set_text_with_mnemonic(GTK_LABEL(widgets[index]), assigned[index].c_str());
        }
    }
}

} // namespace corvala::ui
