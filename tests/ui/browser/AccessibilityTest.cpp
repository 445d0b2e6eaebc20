// What a keyboard user and a screen reader meet in a window: the cover's
// buttons are reachable and pressed by keys, never the panel behind them; its
// status is a live region; the find bar's parts are named and its count is
// tied to its field; the focus goes back to the page. Keys are pressed as a
// user presses them, through the X server; what a screen reader reads is
// what the bridge would send of the widgets' ATK objects.
#include "ui/base/Accessibility.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Xlib defines None and Bool, which GoogleTest uses as names: it comes last.
#include <gdk/gdkx.h>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;

namespace {

void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void press(const char* keys)
{
    xdotool("key --clearmodifiers " + std::string(keys));
    runFor(std::chrono::milliseconds(150));
}

std::map<std::string, std::string> attributesOf(AtkObject* object)
{
    std::map<std::string, std::string> found;
    AtkAttributeSet* attributes = atk_object_get_attributes(object);
    for (GSList* item = attributes; item; item = item->next) {
        auto* attribute = static_cast<AtkAttribute*>(item->data);
        found[attribute->name] = attribute->value;
    }
    atk_attribute_set_free(attributes);
    return found;
}

std::string nameOf(GtkWidget* widget)
{
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name ? name : "";
}

std::string descriptionOf(GtkWidget* widget)
{
    const char* description = atk_object_get_description(gtk_widget_get_accessible(widget));
    return description ? description : "";
}

bool describedBy(GtkWidget* widget, GtkWidget* message)
{
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(widget));
    AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY);
    bool found = false;
    if (relation) {
        GPtrArray* targets = atk_relation_get_target(relation);
        for (guint index = 0; index < targets->len; ++index)
            found = found || g_ptr_array_index(targets, index) == gtk_widget_get_accessible(message);
    }
    g_object_unref(relations);
    return found;
}

class Accessibility : public BrowserTest {
protected:
    // A shown window with the X focus, so that key presses reach it.
    std::shared_ptr<BrowserWindow> focusedWindow(const std::string& path)
    {
        auto window = openPage(path);
        const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window())));
        xdotool("windowfocus " + std::to_string(xid));
        EXPECT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(window->window()); }));
        return window;
    }
};

TEST_F(Accessibility, TheCoversButtonsAreAFocusChainOfTheirOwnPressedByTheirKeys)
{
    server.route("/", "<!doctype html><title>Page</title><input id=field>");
    auto window = focusedWindow("/");
    int shown = 0;
    int trusted = 0;
    window->cover().untrusted(
        "The certificate of example.test is not trusted.", [&] { ++shown; }, [&] { ++trusted; });
    GtkWidget* show = window->cover().button();
    GtkWidget* trust = window->cover().trustButton();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(show); }));
    screenshot("accessibility-cover-untrusted");

    struct Step {
        const char* keys;
        GtkWidget* focus;
    };
    for (const Step& step : { Step { "Tab", trust }, Step { "Tab", show }, Step { "shift+Tab", trust }, Step { "Left", show },
             Step { "Right", trust }, Step { "Down", show }, Step { "Up", trust } }) {
        press(step.keys);
        EXPECT_EQ(gtk_window_get_focus(window->window()), step.focus)
            << step.keys << ": the focus is on " << G_OBJECT_TYPE_NAME(gtk_window_get_focus(window->window()));
    }

    // The focused button is pressed by Space and by Return alike.
    ASSERT_TRUE(gtk_widget_has_focus(trust));
    press("space");
    EXPECT_EQ(trusted, 1);
    press("Return");
    EXPECT_EQ(trusted, 2);
    EXPECT_EQ(shown, 0);
    press("Tab");
    press("space");
    EXPECT_EQ(shown, 1);

    // With one button, Tab stays on it; the panel itself is no stop.
    window->cover().problem("127.0.0.1 cannot be reached.", [] {});
    ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(show); }));
    for (const char* keys : { "Tab", "shift+Tab", "Right" }) {
        press(keys);
        EXPECT_TRUE(gtk_widget_has_focus(show)) << keys;
    }
    EXPECT_FALSE(gtk_widget_get_can_focus(window->cover().widget()));

    // The page beneath never gets a key while the cover shows.
    EXPECT_EQ(evaluate(window->webView(), "document.activeElement === document.getElementById('field')"), "false");
}

TEST_F(Accessibility, TheCoversStatusIsALiveRegionAndItsTextIsReadWithItsButton)
{
    server.route("/", "<!doctype html><title>Page</title>");
    auto window = openPage("/");
    GtkWidget* status = window->cover().statusLabel();
    AtkObject* accessible = gtk_widget_get_accessible(status);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_STATUSBAR);
    auto attributes = attributesOf(accessible);
    EXPECT_EQ(attributes["container-live"], "polite");
    EXPECT_EQ(attributes["live"], "polite");
    EXPECT_EQ(attributes["container-atomic"], "true");

    // Each new status reaches the screen reader as the label's new text.
    std::vector<std::string> inserted;
    const gulong handler = g_signal_connect(accessible, "text-changed::insert",
        G_CALLBACK(+[](AtkObject* object, gint position, gint length, gpointer data) {
            g_autofree char* text = atk_text_get_text(ATK_TEXT(object), position, position + length);
            static_cast<std::vector<std::string>*>(data)->push_back(text ? text : "");
        }),
        &inserted);
    window->cover().busy("Preparing the database");
    window->cover().busy("Starting the web server");
    g_signal_handler_disconnect(accessible, handler);
    EXPECT_EQ(inserted, (std::vector<std::string> { "Preparing the database", "Starting the web server" }));
    EXPECT_EQ(nameOf(window->cover().widget()), "Starting the web server");

    // The problem's text is read with the button that has the focus.
    window->cover().problem("127.0.0.1 cannot be reached.", [] {});
    EXPECT_EQ(descriptionOf(window->cover().button()), "127.0.0.1 cannot be reached.");
    EXPECT_EQ(nameOf(window->cover().widget()), "127.0.0.1 cannot be reached.");
}

TEST_F(Accessibility, TheFindBarsPartsAreNamedAndItsCountIsToldWithTheField)
{
    server.route("/", "<!doctype html><title>Page</title><p>one apple, two apples</p>");
    auto window = focusedWindow("/");
    window->find();
    auto& bar = window->findBar();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(bar.entry()); }));
    EXPECT_EQ(nameOf(bar.entry()), "Find in Page");
    EXPECT_TRUE(describedBy(bar.entry(), bar.countLabel()));
    EXPECT_TRUE(ui::isLiveLabel(bar.countLabel()));
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(bar.countLabel())), ATK_ROLE_STATUSBAR);

    // Every button of the bar, its own and GtkSearchBar's close button, has a name.
    std::vector<GtkWidget*> buttons;
    std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget))
            buttons.push_back(widget);
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget),
                +[](GtkWidget* child, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(child); }, &collect);
    };
    collect(bar.widget());
    std::vector<std::string> names;
    for (GtkWidget* button : buttons)
        names.push_back(nameOf(button));
    EXPECT_EQ(names, (std::vector<std::string> { "Find Previous", "Find Next", "Close" }));

    press("a");
    press("p");
    ASSERT_TRUE(runUntil([&] { return bar.label() == "1 of 2"; })) << bar.label();

    // Escape closes the bar and the focus goes back to the page itself.
    press("Escape");
    EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(window->webView())); }));
}

TEST_F(Accessibility, AShownWindowShowsWhereTheFocusIsAndThePageHasIt)
{
    server.route("/", "<!doctype html><title>Page</title><p>text</p>");
    auto window = owner->makeWindow();
    window->showStatus("Starting Corvala", "");
    window->showWindow();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
    EXPECT_TRUE(gtk_window_get_focus_visible(window->window()));

    // When the page comes, the focus goes from the cover to the page, and a
    // screen reader finds the view able to take it.
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(window->webView())); }));
    AtkObject* page = gtk_widget_get_accessible(GTK_WIDGET(window->webView()));
    AtkStateSet* states = atk_object_ref_state_set(page);
    std::string all;
    for (int state = 0; state < ATK_STATE_LAST_DEFINED; ++state) {
        if (atk_state_set_contains_state(states, static_cast<AtkStateType>(state)))
            all += std::string(atk_state_type_get_name(static_cast<AtkStateType>(state))) + " ";
    }
    for (AtkStateType state : { ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED, ATK_STATE_SHOWING })
        EXPECT_TRUE(atk_state_set_contains_state(states, state)) << atk_state_type_get_name(state) << " missing from " << all;
    g_object_unref(states);
    EXPECT_TRUE(runUntil([&] { return g_strcmp0(atk_object_get_name(page), "Page") == 0; })) << atk_object_get_name(page);

    // Under the cover the view is no control, and says so.
    window->showStatus("Stopping Corvala", "");
    states = atk_object_ref_state_set(page);
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_SENSITIVE));
    g_object_unref(states);
}

} // namespace

namespace {

// What Tab reaches after the page's last control, with the download bar
// showing: every stop is a shown, named control (the page keeps Tab among
// its own controls, and is named by its title).
TEST_F(Accessibility, TabFromThePageGoesOnlyToShownNamedControls)
{
    server.route("/report.csv",
        LocalServer::Response { "a,b\n1,2\n", "text/csv", { { "Content-Disposition", "attachment; filename=report.csv" } } });
    server.route("/", "<!doctype html><title>Page</title><a id=link href='/report.csv'>report</a>");
    auto window = focusedWindow("/");
    evaluate(window->webView(), "document.getElementById('link').click()");
    ASSERT_TRUE(runUntil([&] { return window->downloadBar().isShown() && window->downloadBar().rowCount() == 1; }));
    runFor(std::chrono::milliseconds(500));
    evaluate(window->webView(), "document.getElementById('link').focus()");
    std::vector<std::string> stops;
    for (int step = 0; step < 8; ++step) {
        press("Tab");
        GtkWidget* focus = gtk_window_get_focus(window->window());
        if (!focus) {
            stops.push_back("(none)");
            continue;
        }
        const bool shown = gtk_widget_is_visible(focus) && gtk_widget_get_mapped(focus);
        const std::string name = nameOf(focus);
        stops.push_back(std::string(G_OBJECT_TYPE_NAME(focus)) + ":" + name + (shown ? "" : " (hidden)"));
        EXPECT_TRUE(shown) << stops.back();
        EXPECT_FALSE(name.empty()) << stops.back();
    }
}

} // namespace
