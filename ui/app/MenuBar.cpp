/*
 * Turns the program's menu descriptions into GMenu models and puts a menu bar made from them into
 * each application window. menuModel() builds the model once; WindowMenuBars then makes a separate
 * bar of widgets per window from that shared model, so a change made by relabel() or
 * fillWindowList() reaches every bar through the model. Submenus get their widgets only when first
 * shown. A window that has no content yet waits in m_waiting until its first child arrives.
 */
#include "ui/app/MenuBar.h"

#include "core/app/Commands.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace corvala::ui {

namespace {

void addItems(GMenu* menu, const Menu& description, GObjectPtr<GMenu>* windowList)
{
    GObjectPtr<GMenu> section = GObjectPtr<GMenu>::adopt(g_menu_new());
    const auto closeSection = [&] {
        // Empty sections are dropped, so separators that lead, trail or repeat leave no gap: A,
        // separator, separator, B gives the sections [A] and [B].
        if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
        section = GObjectPtr<GMenu>::adopt(g_menu_new());
    };
    for (const auto& item : description.items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            closeSection();
            break;
        case MenuItem::Kind::Submenu:
            if (item.submenu) {
                auto sub = menuModel(*item.submenu, windowList);
                g_menu_append_submenu(section.get(), item.title.c_str(), sub.get());
            }
            break;
        case MenuItem::Kind::Action:
            g_menu_append(section.get(), item.title.c_str(), Commands::detailedAction(item.command).c_str());
            break;
        }
    }
    closeSection();
    // The section is added even though it is empty. The caller shares the same GMenu as the menu,
    // so filling it later changes the menu in place.
    if (description.role == Menu::Role::Windows && windowList) {
        *windowList = GObjectPtr<GMenu>::adopt(g_menu_new());
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(windowList->get()));
    }
}

} // namespace

void installAccelerators(GtkApplication* application)
{
    for (const auto& entry : Commands::all()) {
        // The strings own the key texts while GTK reads the pointers in list; keys must not change
        // once list is filled. A command without keys passes just the null, which clears its
        // accelerators.
        std::vector<std::string> keys(entry.keys.begin(), entry.keys.end());
        std::vector<const char*> list;
        for (const auto& key : keys)
            list.push_back(key.c_str());
        list.push_back(nullptr);
        gtk_application_set_accels_for_action(application, Commands::detailedAction(entry.command).c_str(), list.data());
    }
}

// Searches depth first through sections and submenus and stops at the first item with this action,
// so a second item with the same action would keep its label. Answers whether a label was
// replaced.
bool relabel(GMenuModel* model, const std::string& detailedAction, const std::string& label)
{
    const int count = g_menu_model_get_n_items(model);
    for (int index = 0; index < count; ++index) {
        for (const char* link : { G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU }) {
            GObjectPtr<GMenuModel> linked = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(model, index, link));
            if (linked && relabel(linked.get(), detailedAction, label))
                return true;
        }
        g_autofree char* action = nullptr;
        // An item without an action, such as a section link, fails the first test, which keeps the
        // null string out of the comparison.
        if (!g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action) || detailedAction != action)
            continue;
        // Only a menu this file made can be changed; a GMenu item is replaced whole.
        if (!G_IS_MENU(model))
            return false;
        // The new item takes over the old one's attributes and links, so only the label differs.
        // Going back in at the same index keeps its place, and returning at once keeps count
        // valid.
        auto item = GObjectPtr<GMenuItem>::adopt(g_menu_item_new_from_model(model, index));
        g_menu_item_set_label(item.get(), label.c_str());
        g_menu_remove(G_MENU(model), index);
        g_menu_insert_item(G_MENU(model), index, item.get());
        return true;
    }
    return false;
}

GObjectPtr<GMenuModel> menuModel(const Menu& menu, GObjectPtr<GMenu>* windowList)
{
    GMenu* model = g_menu_new();
    addItems(model, menu, windowList);
    return GObjectPtr<GMenuModel>::adopt(G_MENU_MODEL(model));
}

} // namespace corvala::ui

namespace corvala::ui {

void fillWindowList(GMenu* list, const std::vector<std::pair<std::string, guint>>& titlesAndIds)
{
    // The list is emptied and refilled, not swapped for another, because the menu holds this very
    // GMenu.
    g_menu_remove_all(list);
    for (const auto& [title, id] : titlesAndIds) {
        // Menu labels take "_" for a mnemonic; a page's title shows as written.
        std::string label;
        // Doubling makes GTK show the character itself: "a_b" becomes "a__b".
        for (char c : title) {
            label += c;
            if (c == '_')
                label += '_';
        }
        GObjectPtr<GMenuItem> item = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), nullptr));
        // The target is an unsigned 32-bit number, so the action has to take a parameter of type
        // "u". The item takes over the floating variant.
        g_menu_item_set_action_and_target_value(item.get(), "app.present-window", g_variant_new_uint32(id));
        g_menu_append_item(list, item.get());
    }
}

} // namespace corvala::ui

namespace corvala::ui {

namespace {

// Connected to an empty submenu until it first shows: from then on the
// submenu's own tracker keeps it in step with its model. The model is bound
// before the handler goes, as the handler's closure holds it.
void buildOnFirstShow(GtkWidget* popup, gpointer submenu)
{
    gtk_menu_shell_bind_model(GTK_MENU_SHELL(popup), G_MENU_MODEL(submenu), nullptr, TRUE);
    g_signal_handlers_disconnect_by_func(popup, reinterpret_cast<gpointer>(buildOnFirstShow), submenu);
}

void addTopLevelItems(GtkMenuShell* bar, GMenuModel* menu)
{
    const int count = g_menu_model_get_n_items(menu);
    for (int index = 0; index < count; ++index) {
        if (auto section = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(menu, index, G_MENU_LINK_SECTION))) {
            // Sections are flattened into the bar: their submenus become top-level items in the
            // same order.
            addTopLevelItems(bar, section.get());
            continue;
        }
        // Every item of the menu bar opens a submenu.
        auto submenu = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(menu, index, G_MENU_LINK_SUBMENU));
        if (!submenu)
            continue;
        g_autofree char* label = nullptr;
        g_menu_model_get_item_attribute(menu, index, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(label ? label : "");
        GtkWidget* popup = gtk_menu_new();
        // The handler's closure takes over the reference to the submenu and drops it when the
        // handler is disconnected or the popup is destroyed unopened.
        g_signal_connect_data(
            popup, "show", G_CALLBACK(buildOnFirstShow), submenu.release(), [](gpointer model, GClosure*) { g_object_unref(model); },
            GConnectFlags(0));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), popup);
        gtk_widget_show(item);
        gtk_menu_shell_append(bar, item);
    }
}

} // namespace

// The bar is returned hidden; in attach() the "visible" binding decides whether it shows.
GtkWidget* makeMenuBar(GMenuModel* menu)
{
    GtkWidget* bar = gtk_menu_bar_new();
    addTopLevelItems(GTK_MENU_SHELL(bar), menu);
    return bar;
}

WindowMenuBars::WindowMenuBars(GtkApplication* application, GMenuModel* menu)
    : m_menu(GObjectPtr<GMenuModel>::ref(menu))
{
    m_connections.connect(
        application, "window-added",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<WindowMenuBars*>(data)->adopt(window); });
    m_connections.connect(
        application, "window-removed",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<WindowMenuBars*>(data)->m_waiting.erase(window); });
    // The signals tell only of windows added from now on; those already there are taken in here.
    for (GList* window = gtk_application_get_windows(application); window; window = window->next)
        adopt(GTK_WINDOW(window->data));
}

WindowMenuBars::~WindowMenuBars()
{
    m_waiting.clear();
    m_connections.disconnectAll();
}

void WindowMenuBars::adopt(GtkWindow* window)
{
    if (!GTK_IS_APPLICATION_WINDOW(window))
        return;
    // GtkApplicationWindow builds its bar when it is realized; it never does now.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    if (gtk_bin_get_child(GTK_BIN(window))) {
        attach(window);
        return;
    }
    // A window joins its application as it is made, before it has content:
    // the bar goes in above the content when that comes.
    m_waiting[window] = connectSignal(
        window, "add",
        +[](GtkContainer* container, GtkWidget*, gpointer data) {
            auto* self = static_cast<WindowMenuBars*>(data);
            // Forgotten before attach() runs, because attach() adds the box to this same window
            // and so emits "add" again, which must not lead back here.
            self->m_waiting.erase(GTK_WINDOW(container));
            self->attach(GTK_WINDOW(container));
        },
        this);
}

void WindowMenuBars::attach(GtkWindow* window)
{
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    // Removing the content drops the window's reference, which may be the last; this one keeps the
    // widget alive until the box holds it.
    auto held = GObjectPtr<GtkWidget>::ref(content);
    gtk_container_remove(GTK_CONTAINER(window), content);
    GtkWidget* bar = makeMenuBar(m_menu.get());
    // A shell that shows the application's menu itself (gtk-shell-shows-menubar)
    // leaves the window without one, as GtkApplicationWindow does.
    g_object_bind_property(gtk_widget_get_settings(GTK_WIDGET(window)), "gtk-shell-shows-menubar", bar, "visible",
        GBindingFlags(G_BINDING_SYNC_CREATE | G_BINDING_INVERT_BOOLEAN));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    gtk_widget_show(box);
    gtk_container_add(GTK_CONTAINER(window), box);
}

} // namespace corvala::ui
