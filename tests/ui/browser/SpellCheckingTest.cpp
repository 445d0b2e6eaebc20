#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include "ui/browser/WebContext.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::testing;

namespace {

void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class SpellChecking : public BrowserTest { };

TEST_F(SpellChecking, StartsWithTheFirstTextFieldAndAMisspeltWordGetsSuggestionsOfWhichTheFirstReplacesIt)
{
    WebKitWebContext* context = ui::WebContext::shared();
    server.route("/",
        "<!doctype html><title>Notes</title><body style='margin:0'>"
        "<textarea id='t' style='position:absolute; left:20px; top:20px; width:400px; height:120px;"
        " font: 20px sans-serif'></textarea><button id='b' autofocus style='position:absolute; top:200px'>Send</button></body>");
    auto window = openPage("/");
    // The dictionaries wait for a field that takes text: a button's focus is none.
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "document.activeElement.id") == "b"; }));
    runFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
    const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window())));
    xdotool("windowfocus --sync " + std::to_string(xid));
    ASSERT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(window->window()); }));

    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window->webView())), &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(window->webView()), &allocation);
    x += allocation.x;
    y += allocation.y;
    // Into the text area, then typed key by key as a user types.
    xdotool("mousemove " + std::to_string(x + 60) + " " + std::to_string(y + 60) + " click 1");
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "document.activeElement.id") == "t"; }));
    ASSERT_TRUE(runUntil([&] { return webkit_web_context_get_spell_checking_enabled(context); })) << "the text area's focus starts it";
    // The suite runs in the C locale, which names no language: English.
    const char* const* languages = webkit_web_context_get_spell_checking_languages(context);
    ASSERT_TRUE(languages && languages[0]);
    EXPECT_STREQ(languages[0], "en_US");
    EXPECT_EQ(languages[1], nullptr);
    xdotool("type --delay 40 'speling '");
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "document.getElementById('t').value") == "speling "; }));
    runFor(std::chrono::milliseconds(300));
    screenshot("spelling-underlined");

    struct Menu {
        bool shown = false;
        std::string first;
        bool firstIsGuess = false;
        std::vector<std::string> guesses;
    } menu;
    const gulong handler = g_signal_connect(window->webView(), "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* contextMenu, GdkEvent*, WebKitHitTestResult*, gpointer data) -> gboolean {
            auto* seen = static_cast<Menu*>(data);
            seen->shown = true;
            GList* items = webkit_context_menu_get_items(contextMenu);
            for (GList* item = items; item; item = item->next) {
                auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
                const bool guess = webkit_context_menu_item_get_stock_action(entry) == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS;
                // WebKitGTK 4.1 gives an item's label only through its GtkAction.
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                const char* label
                    = webkit_context_menu_item_is_separator(entry) ? "-" : gtk_action_get_label(webkit_context_menu_item_get_action(entry));
                G_GNUC_END_IGNORE_DEPRECATIONS
                if (item == items) {
                    seen->first = label ? label : "";
                    seen->firstIsGuess = guess;
                }
                if (guess)
                    seen->guesses.emplace_back(label ? label : "");
            }
            return FALSE;
        }),
        &menu);

    // A right click on the word: its suggestions lead the menu.
    xdotool("mousemove " + std::to_string(x + 50) + " " + std::to_string(y + 34) + " click 3");
    ASSERT_TRUE(runUntil([&] { return menu.shown; }));
    g_signal_handler_disconnect(window->webView(), handler);
    EXPECT_TRUE(menu.firstIsGuess) << "first item: " << menu.first;
    ASSERT_FALSE(menu.guesses.empty());
    EXPECT_NE(std::find(menu.guesses.begin(), menu.guesses.end(), "spelling"), menu.guesses.end());
    screenshot("spelling-suggestions");

    // Chosen with the keys, the first suggestion replaces the word.
    runFor(std::chrono::milliseconds(200));
    xdotool("key Down Return");
    const std::string replaced = menu.guesses.front() + " ";
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "document.getElementById('t').value") == replaced; }))
        << evaluate(window->webView(), "document.getElementById('t').value");
}

} // namespace
