#include "ui/base/Timeline.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <webkit2/webkit2.h>

namespace corvala::ui::Timeline {

namespace {

constexpr const char* variable = "CORVALA_TIMELINE";

bool enabled()
{
    return std::getenv(variable) != nullptr;
}

// Each hook below removes itself (returns FALSE) after the step it notes, so
// that a long run pays nothing for them once the first page is drawn.

gboolean registered(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    mark("application registered");
    return FALSE;
}

gboolean displayOpened(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    mark("display opened");
    return FALSE;
}

gboolean webProcessLaunching(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    mark("web process launching");
    return FALSE;
}

gboolean drawn(GtkWidget* view, cairo_t*, gpointer)
{
    mark("first frame drawn");
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(drawn), nullptr);
    return FALSE;
}

gboolean loadChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 2)
        return TRUE;
    switch (g_value_get_enum(&values[1])) {
    case WEBKIT_LOAD_STARTED:
        mark("load started");
        return TRUE;
    case WEBKIT_LOAD_COMMITTED:
        mark("load committed");
        // GTK emits "draw" only to a widget that has a handler (otherwise it
        // calls the class's function), so this one is connected to the view
        // itself, and disconnects itself after the first frame.
        g_signal_connect_after(g_value_get_object(&values[0]), "draw", G_CALLBACK(drawn), nullptr);
        return TRUE;
    case WEBKIT_LOAD_FINISHED:
        mark("load event");
        return FALSE;
    default:
        return TRUE;
    }
}

} // namespace

void mark(const char* step)
{
    const char* path = std::getenv(variable);
    if (!path)
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%lld.%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec, step);
    // Opened for each line and written at once: the file may be shared by
    // several runs, and a step's line never mixes with another's.
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    if (length > 0) {
        const ssize_t written = write(file, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
        static_cast<void>(written);
    }
    close(file);
}

void watchStart()
{
    if (!enabled())
        return;
    g_type_class_ref(GDK_TYPE_DISPLAY_MANAGER);
    g_signal_add_emission_hook(g_signal_lookup("display-opened", GDK_TYPE_DISPLAY_MANAGER), 0, displayOpened, nullptr, nullptr);
    g_type_class_ref(G_TYPE_APPLICATION);
    g_signal_add_emission_hook(g_signal_lookup("startup", G_TYPE_APPLICATION), 0, registered, nullptr, nullptr);
}

void watchEngine()
{
    if (!enabled())
        return;
    g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT);
    g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook(
        g_signal_lookup("initialize-web-extensions", WEBKIT_TYPE_WEB_CONTEXT), 0, webProcessLaunching, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, loadChanged, nullptr, nullptr);
}

} // namespace corvala::ui::Timeline
