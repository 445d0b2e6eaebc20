// The floor of our engine: a GTK window with a WebKitWebView loading one
// address, nothing else. The desktop benchmark (bench/desktop.py) measures
// Corvala against it.
//
//   bench_minimal_window [--engine-floor] [--wait-for-server] [--warm] [--empty-script]
//                        [--message-handler] [--isolated-world] [URL]
//
// Without options it is what a naive shell gets: WebKit's defaults.
// --engine-floor   Corvala's own rendering choice (the same code, from
//                  ui/base/Rendering.cpp) and its web-process sandbox, so that
//                  Corvala is compared with the engine as Corvala runs it.
// --wait-for-server  builds and shows the window at once, then loads URL once
//                  its server accepts a connection (tried every 2 ms), as a
//                  window started beside its server would.
// --warm           loads about:blank, then each address read from standard
//                  input: a view whose web process already runs.
// --empty-script   gives the first view's content manager one empty user
//                  script: the engine's own cost of a per-view script, which
//                  Corvala's page scripts carry beside their work.
// --message-handler  registers one script message handler on it, which no
//                  page calls: the engine's own cost of a handler.
// --isolated-world puts that script and handler in a script world of their
//                  own, as Corvala keeps its own scripts out of the page's reach.
// window.open() gets a window of its own whose view shares the opener's web
// process, as in Corvala; Ctrl+Q quits. With CORVALA_TIMELINE=<file> it notes
// its start-up steps as Corvala does (ui/base/Timeline.h).
#include "ui/base/Rendering.h"
#include "ui/base/Timeline.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

bool engineFloor = false;

void quitOnCtrlQ(GtkWidget*, GdkEventKey* event, gpointer)
{
    if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q))
        gtk_main_quit();
}

GtkWidget* newWindow(GtkWidget* view)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "key-press-event", G_CALLBACK(quitOnCtrlQ), nullptr);
    return window;
}

GtkWidget* createView(WebKitWebView* opener, WebKitNavigationAction*, gpointer);

void connectView(GtkWidget* view)
{
    if (engineFloor)
        corvala::ui::applyRendering(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
    g_signal_connect(view, "create", G_CALLBACK(createView), nullptr);
}

GtkWidget* createView(WebKitWebView* opener, WebKitNavigationAction*, gpointer)
{
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));
    connectView(view);
    GtkWidget* window = newWindow(view);
    g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    return view;
}

struct Waiting {
    WebKitWebView* view;
    std::string url;
    GSocketConnectable* address;
};

gboolean tryServer(gpointer data)
{
    auto* waiting = static_cast<Waiting*>(data);
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_autoptr(GSocketConnection) connection = g_socket_client_connect(client, waiting->address, nullptr, nullptr);
    if (!connection)
        return G_SOURCE_CONTINUE;
    webkit_web_view_load_uri(waiting->view, waiting->url.c_str());
    g_object_unref(waiting->address);
    delete waiting;
    return G_SOURCE_REMOVE;
}

gboolean readAddress(GIOChannel* channel, GIOCondition, gpointer data)
{
    g_autofree char* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL)
        return G_SOURCE_REMOVE;
    g_strstrip(line);
    if (*line)
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(data), line);
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    corvala::ui::Timeline::mark("main");
    bool waitForServer = false;
    bool warm = false;
    bool emptyScript = false;
    bool messageHandler = false;
    const char* world = nullptr;
    const char* url = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--engine-floor"))
            engineFloor = true;
        else if (!std::strcmp(argv[i], "--wait-for-server"))
            waitForServer = true;
        else if (!std::strcmp(argv[i], "--warm"))
            warm = true;
        else if (!std::strcmp(argv[i], "--empty-script"))
            emptyScript = true;
        else if (!std::strcmp(argv[i], "--message-handler"))
            messageHandler = true;
        else if (!std::strcmp(argv[i], "--isolated-world"))
            world = "bench";
        else
            url = argv[i];
    }
    if (!url && !warm)
        return 2;
    // As in Corvala's main(): before the toolkit and before any thread.
    if (engineFloor)
        corvala::ui::chooseRendering();
    corvala::ui::Timeline::watchStart();
    gtk_init(&argc, &argv);
    corvala::ui::Timeline::mark("toolkit initialised");
    corvala::ui::Timeline::watchEngine();
    if (engineFloor)
        webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);

    GtkWidget* view = webkit_web_view_new();
    corvala::ui::Timeline::mark("web view made");
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    if (emptyScript) {
        WebKitUserScript* script = world
            ? webkit_user_script_new_for_world(
                "", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, world, nullptr, nullptr)
            : webkit_user_script_new("", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
    if (messageHandler) {
        if (world)
            webkit_user_content_manager_register_script_message_handler_in_world(manager, "probe", world);
        else
            webkit_user_content_manager_register_script_message_handler(manager, "probe");
    }
    connectView(view);
    GtkWidget* window = newWindow(view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    if (warm) {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "about:blank");
        GIOChannel* input = g_io_channel_unix_new(0);
        g_io_add_watch(input, G_IO_IN, readAddress, view);
    } else if (waitForServer) {
        g_autoptr(GError) error = nullptr;
        GSocketConnectable* address = g_network_address_parse_uri(url, 80, &error);
        if (!address)
            return 2;
        g_timeout_add(2, tryServer, new Waiting { WEBKIT_WEB_VIEW(view), url, address });
    } else {
        corvala::ui::Timeline::mark("load_uri");
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
