// Closing a window with the user's input in its page, or under a page that
// asks one dialog after another: the page is asked before its window goes,
// Stay keeps it, and a page's dialog never keeps the user from closing.
#include "core/browser/WindowCommands.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <functional>
#include <string>
#include <vector>

// Xlib defines None and Bool, which GoogleTest uses as names: it comes last.
#include <gdk/gdkx.h>

using namespace corvala;
using namespace corvala::testing;

namespace {

// A text area that asks before the page is left once something is typed into it.
constexpr const char* editor = "<!doctype html><title>Editor</title><body style='margin:0'>"
                               "<textarea id='text' autofocus style='width:100%;height:300px'></textarea><script>"
                               "document.getElementById('text').addEventListener('input', () => {"
                               "  addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });"
                               "  document.title = 'Editing';"
                               "}, { once: true });</script>";

std::vector<GtkWidget*> openDialogs()
{
    std::vector<GtkWidget*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found.push_back(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
    return found;
}

GtkWidget* waitForDialog()
{
    GtkWidget* dialog = nullptr;
    runUntil([&] {
        auto open = openDialogs();
        dialog = open.empty() ? nullptr : open.front();
        return dialog != nullptr;
    });
    return dialog;
}

std::string xid(GtkWidget* widget)
{
    return std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(widget)));
}

bool xdotool(const std::string& arguments)
{
    int status = 0;
    return g_spawn_command_line_sync(("xdotool " + arguments).c_str(), nullptr, nullptr, &status, nullptr) && status == 0;
}

// What the window manager sends for the window's close button.
void pressCloseButton(GtkWindow* window)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

class Leaving : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        server.route("/editor", editor);
        server.route("/loop", "<!doctype html><title>Loop</title><p>Dialogs");
    }

    // A window on the editor with text typed into it, as the user types.
    std::shared_ptr<ui::BrowserWindow> editedWindow()
    {
        auto window = openPage("/editor");
        EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
        EXPECT_TRUE(xdotool("windowfocus --sync " + xid(GTK_WIDGET(window->window()))));
        // A click into the text area, then the typing.
        GtkWidget* view = GTK_WIDGET(window->webView());
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
        if (!gtk_widget_get_has_window(view)) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(view, &allocation);
            x += allocation.x;
            y += allocation.y;
        }
        EXPECT_TRUE(xdotool("mousemove " + std::to_string(x + 60) + " " + std::to_string(y + 60) + " click 1"));
        runFor(std::chrono::milliseconds(200));
        EXPECT_TRUE(xdotool("type --delay 15 draft"));
        // The title changes with the first letter; the rest may still be on its way.
        EXPECT_TRUE(runUntil([&] {
            return g_strcmp0(webkit_web_view_get_title(window->webView()), "Editing") == 0
                && evaluate(window->webView(), "document.getElementById('text').value") == "draft";
        }));
        return window;
    }

    // The ways a user closes a window.
    struct Way {
        const char* name;
        std::function<void(ui::BrowserWindow&)> close;
    };
    const std::vector<Way> ways {
        { "close button", [](ui::BrowserWindow& window) { pressCloseButton(window.window()); } },
        { "Close Window", [](ui::BrowserWindow& window) { window.perform(Command::CloseWindow); } },
    };
};

TEST_F(Leaving, ClosingAWindowAsksItsPageFirstAndStayKeepsIt)
{
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    int closes = 0;
    for (const Way& way : ways) {
        auto window = editedWindow();
        way.close(*window);
        GtkWidget* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << way.name;
        // The page's question, titled with its host as every page dialog is.
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), host.c_str()) << way.name;
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window->window()) << way.name;
        screenshot("leave-page-question");
        // A second close while the question is up waits for its answer.
        way.close(*window);
        runFor(std::chrono::milliseconds(200));
        EXPECT_EQ(openDialogs().size(), 1u) << way.name;
        EXPECT_EQ(owner->closes, closes) << way.name;

        // Stay keeps the window and the text.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(runUntil([] { return openDialogs().empty(); })) << way.name;
        runFor(std::chrono::milliseconds(300));
        EXPECT_EQ(owner->closes, closes) << way.name;
        EXPECT_TRUE(window->isVisible()) << way.name;
        EXPECT_EQ(evaluate(window->webView(), "document.getElementById('text').value"), "draft") << way.name;

        // Leave closes it.
        way.close(*window);
        dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << way.name;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        ASSERT_TRUE(runUntil([&] { return owner->closes == closes + 1; })) << way.name;
        ++closes;
    }

    // A page with nothing typed closes at once, without a question.
    for (const Way& way : ways) {
        auto window = openPage("/editor");
        way.close(*window);
        ASSERT_TRUE(runUntil([&] { return owner->closes == closes + 1; })) << way.name;
        EXPECT_TRUE(openDialogs().empty()) << way.name;
        ++closes;
    }
}

// The engine stops waiting for a page's answer after 50 ms and says "close"
// anyway; a page busy for longer (a heavy application, a busy computer) still
// asks, and Stay keeps its window.
TEST_F(Leaving, APageBusyWhenItsWindowClosesStillAsksAndStayKeepsIt)
{
    for (const Way& way : ways) {
        const int closes = owner->closes;
        auto window = editedWindow();
        for (const int response : { GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK }) {
            // The page's process runs this before it gets to the asking.
            webkit_web_view_evaluate_javascript(window->webView(), "{ const end = Date.now() + 700; while (Date.now() < end); }", -1,
                nullptr, nullptr, nullptr, nullptr, nullptr);
            way.close(*window);
            GtkWidget* dialog = waitForDialog();
            ASSERT_NE(dialog, nullptr) << way.name;
            EXPECT_EQ(owner->closes, closes) << way.name << ": the window waits for the question's answer";
            gtk_dialog_response(GTK_DIALOG(dialog), response);
            if (response == GTK_RESPONSE_OK) {
                ASSERT_TRUE(runUntil([&] { return owner->closes == closes + 1; })) << way.name;
                break;
            }
            ASSERT_TRUE(runUntil([] { return openDialogs().empty(); })) << way.name;
            runFor(std::chrono::milliseconds(300));
            EXPECT_EQ(owner->closes, closes) << way.name << ": Stay keeps the window";
            EXPECT_TRUE(window->isVisible()) << way.name;
            EXPECT_EQ(evaluate(window->webView(), "document.getElementById('text').value"), "draft") << way.name;
        }
    }
}

TEST_F(Leaving, APageInADialogLoopStillClosesByItsButtonAndItsKeys)
{
    // Ctrl+W as Corvala's menu gives it: the window's Close Window.
    const auto withCloseKey = [](ui::BrowserWindow& window) {
        GtkAccelGroup* keys = gtk_accel_group_new();
        gtk_accel_group_connect(keys, GDK_KEY_w, GDK_CONTROL_MASK, GtkAccelFlags(0),
            g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
                static_cast<ui::BrowserWindow*>(data)->perform(Command::CloseWindow);
                return TRUE;
            }),
                &window, nullptr));
        gtk_window_add_accel_group(window.window(), keys);
        g_object_unref(keys);
    };
    struct Row {
        const char* name;
        std::function<void(ui::BrowserWindow&, GtkWidget* dialog)> close;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "close button", [](ui::BrowserWindow&window, GtkWidget*) { pressCloseButton(window.window()); } },
             { "Ctrl+W in the dialog",
                 [](ui::BrowserWindow&, GtkWidget*dialog) {
                     ASSERT_TRUE(xdotool("windowfocus --sync " + xid(dialog)));
                     runFor(std::chrono::milliseconds(200));
                     ASSERT_TRUE(xdotool("key --clearmodifiers ctrl+w"));
                 } },
         }) {
        const int closes = owner->closes;
        auto window = openPage("/loop");
        withCloseKey(*window);
        // The page shows one alert after another, for ever.
        webkit_web_view_evaluate_javascript(
            window->webView(), "setTimeout(() => { for (;;) alert('Again'); })", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        GtkWidget* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << row.name;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << row.name;
        screenshot("dialog-loop");
        row.close(*window, dialog);
        ASSERT_TRUE(runUntil([&] { return owner->closes == closes + 1; })) << row.name;
        EXPECT_TRUE(runUntil([] { return openDialogs().empty(); })) << row.name;
    }
}

} // namespace
