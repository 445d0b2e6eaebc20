/*
 * Drives a browser window's find bar with key presses sent by xdotool, and compares the bar's "n
 * of m" label with the element that holds the page's selection. The fixture registers an
 * application with the find accelerators before a test opens its window, and focusedPage gives
 * that window the X focus, without which the keys would go elsewhere. Keys, toolkit and engine
 * answer later than the call that set them off, so the tests wait for each effect with runUntil
 * before they send the next key.
 */
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/Widgets.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <gdk/gdkx.h>

#include <cstdlib>
#include <string>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;

namespace {

// Real key presses through the X server (XTest) into the focused window.
void press(const std::string& keys)
{
    // The keys go into the command unquoted. system() returns once xdotool has exited, which tells
    // that the keys were sent, not that the window has handled them: callers wait for the effect.
    const std::string command = "xdotool key --clearmodifiers --delay 20 " + keys;
    // A failed ASSERT leaves only this helper; the calling test runs on to its own next check.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void type(const std::string& text)
{
    // The shell sees the text between single quotes, so it must hold no single quote itself.
    const std::string command = "xdotool type --delay 30 '" + text + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Browser windows in a registered application, which gives them the menu's
// keys as the running Corvala does (the menu bar test checks that the menu
// yields these).
class FindInPage : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // G_APPLICATION_NON_UNIQUE keeps registration from handing over to another instance with
        // the same id, so test programs can run side by side.
        m_application = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.corvala.FindTest", G_APPLICATION_NON_UNIQUE));
        g_autoptr(GError) error = nullptr;
        // The message is read only when registration fails, which is when GLib has set the error.
        ASSERT_TRUE(g_application_register(G_APPLICATION(m_application.get()), nullptr, &error)) << error->message;
        // GTK expects each list of accelerators to end in a null pointer. The "win." prefix sends
        // the key to the action of the window that has the focus, not to one of the application.
        const char* find[] = { "<Control>f", nullptr };
        const char* next[] = { "<Control>g", nullptr };
        const char* previous[] = { "<Shift><Control>g", nullptr };
        gtk_application_set_accels_for_action(m_application.get(), "win.find", find);
        gtk_application_set_accels_for_action(m_application.get(), "win.find-next", next);
        gtk_application_set_accels_for_action(m_application.get(), "win.find-previous", previous);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base fixture is torn down while the application still exists.
        BrowserTest::TearDown();
        m_application.reset();
    }

    // Opens the page and returns only when GTK itself knows that the window has the focus. The
    // checks are EXPECT because ASSERT can't be used in a function that returns a value.
    std::shared_ptr<BrowserWindow> focusedPage(const std::string& path)
    {
        auto window = openPage(path);
        EXPECT_TRUE(GTK_IS_APPLICATION_WINDOW(window->window()));
        // xdotool names windows by their X id, which exists only for a realized window on GDK's
        // X11 backend.
        const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window())));
        EXPECT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(xid)).c_str()), 0);
        // --sync waits for the X server alone. GTK learns of the focus from an event that the main
        // loop has yet to handle, hence this second wait.
        EXPECT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(window->window()); }));
        gtk_widget_grab_focus(GTK_WIDGET(window->webView()));
        return window;
    }

    // The id of the element holding the page's selection, which the engine
    // moves to the match it finds.
    static std::string selected(BrowserWindow& window)
    {
        // The selection's anchor is a text node, so its parent is the element with the id: a match
        // in "An apple a day." gives "m1". An empty or missing selection gives "none".
        return evaluate(window.webView(),
            "(function () { const s = getSelection(); return s.rangeCount && s.toString() ? "
            "s.anchorNode.parentElement.id : 'none'; })()");
    }

    GObjectPtr<GtkApplication> m_application;
};

// "apple" occurs four times in any case, in m1 to m4 in page order, the last inside "pineapple";
// "plum" occurs once, in "plums". The labels expected below follow from these counts, so a change
// of the text changes them too.
constexpr const char* orchard = "<!doctype html><title>Orchard</title><body style='font: 16px sans-serif'>"
                                "<p id='m1'>An apple a day.</p><p>Pears and plums.</p><p id='m2'>APPLE juice</p>"
                                "<p id='m3'>Crab Apple trees</p><p>Cherries.</p><p id='m4'>pineapple</p>"
                                "</body>";

TEST_F(FindInPage, KeysFindEachMatchInTurnAroundThePageAndEscapeGivesThePageTheFocus)
{
    server.route("/", orchard);
    auto window = focusedPage("/");
    ui::FindBar& bar = window->findBar();
    EXPECT_FALSE(bar.isOpen());

    press("ctrl+f");
    // The field's focus is awaited as well as the open bar, or the first letters could land in the
    // page.
    ASSERT_TRUE(runUntil([&] { return bar.isOpen() && gtk_widget_has_focus(bar.entry()); }));
    // No Return follows: typing alone starts the search.
    type("apple");
    // Every case counts, and a match inside a word is a match.
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 4"; })) << bar.label();
    EXPECT_EQ(selected(*window), "m1");

    struct Step {
        const char* keys;
        const char* label;
        const char* match;
    };
    // Each step goes on from the place the one before it left, starting at match 1. Forward runs
    // 2, 3, 4 and wraps to 1; backward wraps to 4, then 3, 2. The field's keys and the
    // accelerators are mixed because they move one shared place. Ending on 2 matters for the
    // reopening below: a search that merely went on would show 3, not 1.
    const Step steps[] = {
        { "Return", "2 of 4", "m2" },
        { "ctrl+g", "3 of 4", "m3" },
        { "Return", "4 of 4", "m4" },
        { "Return", "1 of 4", "m1" },
        { "shift+Return", "4 of 4", "m4" },
        { "shift+ctrl+g", "3 of 4", "m3" },
        { "shift+Return", "2 of 4", "m2" },
    };
    for (const auto& step : steps) {
        press(step.keys);
        ASSERT_TRUE(runUntil([&] { return bar.label() == step.label; })) << step.keys << ": " << bar.label();
        // The place kept beside the field is where the engine went.
        ASSERT_TRUE(runUntil([&] { return selected(*window) == step.match; })) << step.keys << ": " << selected(*window);
    }
    screenshot("find-bar-light");

    press("Escape");
    ASSERT_TRUE(runUntil([&] { return !bar.isOpen(); }));
    ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(window->webView())); }));

    // Opening again selects the previous text, so that typing replaces it
    // and Return searches for it again from the first match.
    const auto reopen = [&] {
        press("ctrl+f");
        ASSERT_TRUE(runUntil([&] { return bar.isOpen() && gtk_widget_has_focus(bar.entry()); }));
        EXPECT_EQ(bar.text(), "apple");
        int start = -1, end = -1;
        // False means that nothing is selected. "apple" has five characters, so bounds 0 and 5
        // cover all of it.
        ASSERT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(bar.entry()), &start, &end));
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 5);
        // The text is back but no search has run yet. The empty label also means that a later wait
        // for "1 of 4" can't be met by a label left over from before.
        EXPECT_EQ(bar.label(), "");
    };
    reopen();
    press("Return");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 4" && selected(*window) == "m1"; })) << bar.label();
    press("Return");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "2 of 4" && selected(*window) == "m2"; })) << bar.label();
    press("Escape");
    ASSERT_TRUE(runUntil([&] { return !bar.isOpen(); }));
    reopen();
    type("quince");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "No matches"; })) << bar.label();
    // The label alone would not tell whether the old text was replaced: "applequince" has no
    // matches either.
    EXPECT_EQ(bar.text(), "quince");
    press("Return");
    // The label should stay as it is, so there is no change to wait for; the pause gives a wrong
    // one time to appear.
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(bar.label(), "No matches");

    // This setting belongs to the whole process, so it is put back after the screenshot.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    // Selects "quince" in the field, so that "plum" replaces it.
    press("ctrl+a");
    type("plum");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 1"; })) << bar.label();
    screenshot("find-bar-dark");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

TEST_F(FindInPage, TheButtonsMoveAndCloseAndANewPageIsSearchedAfresh)
{
    server.route("/", orchard);
    // This page has "plum" twice and no "apple", so the text carried over from the first page must
    // find nothing here.
    server.route("/two", "<!doctype html><title>Two</title><p id='a'>plum</p><p id='b'>Plum</p>");
    auto window = focusedPage("/");
    ui::FindBar& bar = window->findBar();
    press("ctrl+f");
    ASSERT_TRUE(runUntil([&] { return bar.isOpen(); }));
    type("apple");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 4"; })) << bar.label();

    // Find Next and Find Previous act on the page from the menu as from the field.
    g_action_group_activate_action(window->actions(), "find-previous", nullptr);
    // Going back from match 1 wraps to the last one.
    ASSERT_TRUE(runUntil([&] { return bar.label() == "4 of 4" && selected(*window) == "m4"; })) << bar.label();
    g_action_group_activate_action(window->actions(), "find-next", nullptr);
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 4" && selected(*window) == "m1"; })) << bar.label();

    window->load(address("/two"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/two")));
    EXPECT_TRUE(bar.isOpen());
    // The label last read "1 of 4", so only a new search on the new page can meet this.
    ASSERT_TRUE(runUntil([&] { return bar.label() == "No matches"; })) << bar.label();

    // The close button closes it as Escape does.
    GtkWidget* close = nullptr;
    // A std::function, because the walk calls itself and its address is passed through GTK's C
    // callback as plain data. The walk is synchronous, so the address stays valid throughout.
    std::function<void(GtkWidget*)> findClose = [&](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget) && !close) {
            // A button's icon may be set as its image or be its child widget; both are looked at.
            GtkWidget* image = gtk_button_get_image(GTK_BUTTON(widget));
            const char* icon = nullptr;
            if (image && GTK_IS_IMAGE(image))
                gtk_image_get_icon_name(GTK_IMAGE(image), &icon, nullptr);
            if (!image) {
                GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
                if (child && GTK_IS_IMAGE(child))
                    gtk_image_get_icon_name(GTK_IMAGE(child), &icon, nullptr);
            }
            if (icon && std::string(icon) == "window-close-symbolic")
                close = widget;
        }
        // gtk_container_forall also visits a container's internal children, which
        // gtk_container_foreach leaves out.
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget),
                [](GtkWidget* child, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(child); }, &findClose);
    };
    findClose(bar.widget());
    ASSERT_TRUE(close);
    gtk_button_clicked(GTK_BUTTON(close));
    ASSERT_TRUE(runUntil([&] { return !bar.isOpen(); }));
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(window->webView())));
}

TEST_F(FindInPage, NothingIsFoundUnderTheCover)
{
    server.route("/", orchard);
    auto window = focusedPage("/");
    ui::FindBar& bar = window->findBar();
    GActionGroup* actions = window->actions();
    for (const char* name : { "find", "find-next", "find-previous" })
        EXPECT_TRUE(g_action_group_get_action_enabled(actions, name)) << name;
    press("ctrl+f");
    ASSERT_TRUE(runUntil([&] { return bar.isOpen(); }));

    window->showStatus("Stopping Corvala");
    EXPECT_FALSE(bar.isOpen()) << "the cover takes the bar away";
    for (const char* name : { "find", "find-next", "find-previous" })
        EXPECT_FALSE(g_action_group_get_action_enabled(actions, name)) << name;
    press("ctrl+f");
    press("ctrl+g");
    // Nothing should happen, so there is no effect to await; the keys just get time to arrive.
    runFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(bar.isOpen());
    // Asks the window directly, past the accelerators, so the command itself must do nothing under
    // the cover.
    window->perform(Command::Find);
    EXPECT_FALSE(bar.isOpen());

    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    for (const char* name : { "find", "find-next", "find-previous" })
        EXPECT_TRUE(g_action_group_get_action_enabled(actions, name)) << name;
}

TEST_F(FindInPage, TheBarsAreMadeWhenFirstNeededInTheirPlacesAbovePage)
{
    server.route("/", orchard);
    auto window = focusedPage("/");
    GtkWidget* top = GTK_WIDGET(window->window());
    // The type check also holds for subclasses, so a derived info bar or revealer would be
    // counted.
    const auto count
        = [top](GType type) { return widgetsWhere(top, [type](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type); }).size(); };
    // A window that never finds, blocks or downloads anything builds none of its bars.
    EXPECT_EQ(count(GTK_TYPE_SEARCH_ENTRY), 0u);
    EXPECT_EQ(count(GTK_TYPE_INFO_BAR), 0u);
    EXPECT_EQ(count(GTK_TYPE_REVEALER), 0u) << "no download bar";

    press("ctrl+f");
    // The entry is counted before findBar() is first called in this test, so it is the key that
    // built the bar and not the asking.
    ASSERT_TRUE(runUntil([&] { return count(GTK_TYPE_SEARCH_ENTRY) == 1 && window->findBar().isOpen(); }));
    window->blockedNotice().show("Corvala kept this page from opening more windows.");
    // The y of the widget's upper edge in its toplevel's coordinates; the smaller value is higher
    // up.
    const auto top_of = [](GtkWidget* widget) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
        return y;
    };
    GtkWidget* notice = window->blockedNotice().widget();
    GtkWidget* find = window->findBar().widget();
    GtkWidget* page = GTK_WIDGET(window->webView());
    // The notice stays above the find bar though it came later, and both take their room from the page.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(notice) && top_of(notice) < top_of(find) && top_of(find) < top_of(page); }))
        << top_of(notice) << " " << top_of(find) << " " << top_of(page);
    screenshot("find-bar-below-notice");
}

} // namespace
