/*
 * Drives GTK application windows on an X display and checks the menu bar that WindowMenuBars puts
 * above each window's content. The fixture registers an application, installs the keys, builds one
 * model and starts the bars; windows opened afterwards get their bar as their content is added.
 * The tests find widgets with barOf() and submenuOf() and read them as text with shown(). Keys are
 * sent by xdotool from another process and take effect only once the main loop has handled them,
 * so the tests wait with runUntil() for a menu to be mapped or unmapped before they go on.
 */
#include "core/app/Menus.h"
#include "tests/support/TestSupport.h"
#include "ui/app/MenuBar.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

// Xlib defines None and Bool, which GoogleTest uses as names: it comes last.
#include <gdk/gdkx.h>

using namespace corvala;
using namespace corvala::testing;

namespace {

// Copies GTK's list so that callers can loop and index plainly. The list itself is the caller's to
// free, but the widgets in it still belong to the container, so the returned pointers are
// borrowed.
std::vector<GtkWidget*> childrenOf(GtkWidget* container)
{
    std::vector<GtkWidget*> children;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* child = list; child; child = child->next)
        children.push_back(GTK_WIDGET(child->data));
    g_list_free(list);
    return children;
}

// The label is either the item's direct child or one level down in a container such as a box. An
// item without a child, as a separator is, gives null, since GTK_IS_LABEL is false for null.
GtkWidget* labelOf(GtkWidget* item)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    if (child && GTK_IS_CONTAINER(child) && !GTK_IS_LABEL(child)) {
        for (GtkWidget* inner : childrenOf(child)) {
            if (GTK_IS_LABEL(inner))
                return inner;
        }
    }
    return GTK_IS_LABEL(child) ? child : nullptr;
}

// A menu as shown: "Label (accelerator)" for each item, "-" for a separator.
std::string shown(GtkWidget* menu)
{
    std::string out;
    for (GtkWidget* item : childrenOf(menu)) {
        // Hidden items are passed over before the comma is written, so they leave no trace in the
        // text.
        if (!gtk_widget_get_visible(item))
            continue;
        if (!out.empty())
            out += ", ";
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
            out += "-";
            continue;
        }
        GtkWidget* label = labelOf(item);
        out += label ? gtk_label_get_text(GTK_LABEL(label)) : "?";
        if (label && GTK_IS_ACCEL_LABEL(label)) {
            guint key = 0;
            GdkModifierType modifiers {};
            gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
            // The key is 0 for an item without an accelerator, which then shows its title alone.
            // With Control and q the result is "Quit Corvala (<Primary>q)".
            if (key) {
                g_autofree char* name = gtk_accelerator_name(key, modifiers);
                out += std::string(" (") + name + ")";
            }
        }
    }
    return out;
}

// Titles are compared as displayed, without the mnemonic underscore: "File" finds the item whose
// model label is "_File". The result is null when no title matches, and is otherwise borrowed from
// the item.
GtkWidget* submenuOf(GtkWidget* bar, const std::string& title)
{
    for (GtkWidget* item : childrenOf(bar)) {
        GtkWidget* label = labelOf(item);
        if (label && title == gtk_label_get_text(GTK_LABEL(label)))
            return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    }
    return nullptr;
}

// Application windows of an application that carries Corvala's menu, its
// keys and its window list, as Corvala's does.
class WindowMenuBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Being non-unique, the application never hands over to another instance with the same id,
        // so it is the primary one in every run.
        m_application = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.corvala.MenuBarsTest", G_APPLICATION_NON_UNIQUE));
        // Registering emits the application's startup signal, and GTK wants windows added only
        // after that.
        ASSERT_TRUE(g_application_register(G_APPLICATION(m_application.get()), nullptr, nullptr));
        const Menu menu = Menus::build(false);
        ui::installAccelerators(m_application.get());
        // This call also fills m_windowList, the part of the model that a test can change later.
        // The bars come last because they need the finished model.
        m_model = ui::menuModel(menu, &m_windowList);
        m_bars = std::make_unique<ui::WindowMenuBars>(m_application.get(), m_model.get());
    }

    // The windows go while the bars and the application still exist, then the bars. The loop runs
    // on for 50 ms so that events left over from the destruction are handled here and not in the
    // next test.
    void TearDown() override
    {
        for (GtkWidget* window : m_windows)
            gtk_widget_destroy(window);
        m_bars.reset();
        runFor(std::chrono::milliseconds(50));
    }

    // A window made as the browser window makes its own: it joins the
    // application first and gets its content after.
    GtkWidget* openWindow()
    {
        GtkWidget* window = gtk_application_window_new(m_application.get());
        GtkWidget* content = gtk_label_new("Page");
        gtk_widget_show(content);
        gtk_container_add(GTK_CONTAINER(window), content);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
        // GTK owns a toplevel window until it is destroyed, which TearDown() does for every
        // pointer in this list. A test must therefore not destroy such a window itself and leave
        // it listed. The window is not shown yet; tests that need it on screen do that.
        m_windows.push_back(window);
        return window;
    }

    // Expects the window's child to be a box with the menu bar as its first child. A window with
    // no child, with bare content or with a box that starts otherwise gives null.
    static GtkWidget* barOf(GtkWidget* window)
    {
        GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
        if (!GTK_IS_BOX(box))
            return nullptr;
        auto children = childrenOf(box);
        return children.empty() || !GTK_IS_MENU_BAR(children.front()) ? nullptr : children.front();
    }

    // The bars are given bare pointers to the application and the model. Members are destroyed in
    // reverse order, so both are declared before m_bars and outlive it even without TearDown().
    GObjectPtr<GtkApplication> m_application;
    GObjectPtr<GMenuModel> m_model;
    GObjectPtr<GMenu> m_windowList;
    std::unique_ptr<ui::WindowMenuBars> m_bars;
    std::vector<GtkWidget*> m_windows;
};

TEST_F(WindowMenuBars, EachWindowHasTheTopLevelItemsAboveItsContentAndNoSubmenuIsBuiltBeforeItOpens)
{
    GtkWidget* first = openWindow();
    GtkWidget* second = openWindow();
    for (GtkWidget* window : { first, second }) {
        EXPECT_FALSE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window))) << "GTK's own bar is never built";
        GtkWidget* bar = barOf(window);
        ASSERT_TRUE(bar);
        EXPECT_EQ(shown(bar), "Corvala, File, Edit, View, Go, Window, Help");
        auto content = childrenOf(gtk_bin_get_child(GTK_BIN(window)));
        // Two children, the bar and the page label; the next line reads the second, so a wrong
        // count has to end the test.
        ASSERT_EQ(content.size(), 2u);
        EXPECT_TRUE(GTK_IS_LABEL(content[1])) << "the window's own content comes under the bar";
        for (GtkWidget* item : childrenOf(bar)) {
            GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
            // The item needs its menu from the start, though empty: GTK opens a menu only for an
            // item that has a submenu set.
            ASSERT_TRUE(GTK_IS_MENU(submenu));
            EXPECT_TRUE(childrenOf(submenu).empty());
        }
    }
    // A window that has its content when the bars begin gets one too.
    GtkWidget* earlier = gtk_application_window_new(m_application.get());
    gtk_container_add(GTK_CONTAINER(earlier), gtk_label_new("Earlier"));
    m_windows.push_back(earlier);
    m_bars = std::make_unique<ui::WindowMenuBars>(m_application.get(), m_model.get());
    EXPECT_TRUE(barOf(earlier));
}

TEST_F(WindowMenuBars, F10OpensTheFirstMenuWithItsKeysAndAnOpenedMenuFollowsItsModel)
{
    GtkWidget* window = openWindow();
    bool mapped = false;
    // The plus turns the lambda, which captures nothing, into the plain function pointer that
    // G_CALLBACK casts; the flag therefore travels as user data. Returning FALSE lets GTK go on
    // handling the event.
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return FALSE;
    }),
        &mapped);
    gtk_widget_show(window);
    // The X server maps the window when it says so, not when GTK asks.
    ASSERT_TRUE(runUntil([&] { return mapped; }));
    // The X window id exists only once the widget is realized, and X refuses the focus to a window
    // that is not viewable, hence the wait above.
    const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(window));
    ASSERT_EQ(std::system(("xdotool windowfocus " + std::to_string(xid)).c_str()), 0);
    // xdotool types into whatever has the focus, so no key may be sent before GTK has seen the
    // focus arrive.
    ASSERT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)); }));
    GtkWidget* bar = barOf(window);
    ASSERT_TRUE(bar);

    ASSERT_EQ(std::system("xdotool key --clearmodifiers F10"), 0);
    GtkWidget* application = submenuOf(bar, "Corvala");
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(application); }));
    EXPECT_EQ(shown(application), "About Corvala, -, Settings\u2026 (<Primary>comma), -, Quit Corvala (<Primary>q)");
    EXPECT_TRUE(childrenOf(submenuOf(bar, "View")).empty()) << "only the opened menu is built";

    // The arrow keys walk the bar; each menu is built as it opens.
    GtkWidget* view = submenuOf(bar, "View");
    // From Corvala three steps to the right pass File and Edit and end at View.
    ASSERT_EQ(std::system("xdotool key --clearmodifiers Right Right Right"), 0);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(view); }));
    EXPECT_NE(shown(view).find("Zoom In (<Primary>plus)"), std::string::npos) << shown(view);
    EXPECT_NE(shown(view).find("Enter Full Screen (F11)"), std::string::npos) << shown(view);
    ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape Escape Escape"), 0);
    ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_mapped(view); }));

    // A built menu changes with the model: the full screen item's title and
    // the window list.
    ASSERT_TRUE(ui::relabel(m_model.get(), "win.fullscreen", "Exit Full Screen"));
    // No turn of the main loop lies between relabel() and this read, so a menu already built has
    // to follow the model within the call, even while it is closed.
    EXPECT_NE(shown(view).find("Exit Full Screen (F11)"), std::string::npos) << shown(view);
    // F10 opens Corvala, the first menu; one step left wraps round to Help, the last, and the
    // second reaches Window.
    ASSERT_EQ(std::system("xdotool key --clearmodifiers F10 Left Left"), 0);
    GtkWidget* windows = submenuOf(bar, "Window");
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(windows); }));
    EXPECT_EQ(shown(windows).find("Books"), std::string::npos);
    // The list is filled while its menu is open. "Books" has to appear in the menu on screen, in a
    // section of its own, which is where the separator before it comes from.
    ui::fillWindowList(m_windowList.get(), { { "Books", 1 } });
    EXPECT_NE(shown(windows).find("Downloads (<Primary><Shift>y), -, Books"), std::string::npos) << shown(windows);
    ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape Escape"), 0);
}

TEST_F(WindowMenuBars, AltAndAnAccessKeyOpenItsMenuWhoseItemsHaveAccessKeysToo)
{
    GtkWidget* window = openWindow();
    gtk_widget_show(window);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window) && gtk_widget_get_window(window); }));
    const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(window));
    // Asked again until the window has it: the X server may map it later.
    ASSERT_TRUE(runUntil([&] {
        // A failed attempt is simply repeated, with its message dropped. Success of xdotool is not
        // enough either: GTK learns of the focus from an event that the main loop still has to
        // deliver, so both conditions are asked for.
        const int focused = std::system(("xdotool windowfocus " + std::to_string(xid) + " 2>/dev/null").c_str());
        return focused == 0 && gtk_window_has_toplevel_focus(GTK_WINDOW(window));
    }));
    GtkWidget* bar = barOf(window);
    ASSERT_TRUE(bar);
    struct Case {
        const char* keys;
        const char* menu;
    };
    // The letters are the ones underlined in the titles, such as f in "_File".
    for (const Case& c : { Case { "alt+f", "File" }, Case { "alt+h", "Help" }, Case { "alt+v", "View" } }) {
        GtkWidget* submenu = submenuOf(bar, c.menu);
        ASSERT_TRUE(submenu) << c.menu;
        ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + std::string(c.keys)).c_str()), 0);
        EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(submenu); })) << c.keys;
        // The menu has to be open by now: before that it has no items, and this loop would check
        // nothing. GTK returns VoidSymbol for a label without a mnemonic; separators have no label
        // and are skipped.
        for (GtkWidget* item : childrenOf(submenu)) {
            GtkWidget* label = labelOf(item);
            if (label) {
                EXPECT_NE(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), guint(GDK_KEY_VoidSymbol))
                    << gtk_label_get_text(GTK_LABEL(label));
            }
        }
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape Escape"), 0);
        // The next access key must find the bar closed, so the closing is waited for too.
        ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_mapped(submenu); }));
    }
}

TEST_F(WindowMenuBars, AShellThatShowsTheMenuItselfLeavesTheWindowsWithoutABar)
{
    GtkWidget* window = openWindow();
    GtkSettings* settings = gtk_widget_get_settings(window);
    GtkWidget* bar = barOf(window);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(gtk_widget_get_visible(bar));
    // The settings object belongs to the screen and is shared by its windows, so the value is put
    // back below, which also tests the way back. The checks between are EXPECTs, so a failure
    // cannot skip that. The bar is hidden and shown again, not removed: the same pointer serves
    // throughout.
    g_object_set(settings, "gtk-shell-shows-menubar", TRUE, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(bar));
    g_object_set(settings, "gtk-shell-shows-menubar", FALSE, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(bar));
}

} // namespace
