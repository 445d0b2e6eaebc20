// Tells the desktop benchmark when a page has loaded, without a change to the
// program or to the page: preloaded (LD_PRELOAD) into Corvala and into the
// minimal window alike, it appends "SECONDS URI" to the file named by
// CORVALA_BENCH_LOADS whenever a web view reports WEBKIT_LOAD_FINISHED, which
// WebKit sends right after the page's load event. The demonstration pages
// forbid inline scripts, so they cannot call back as the benchmark's own page
// does; an access log would only show the last request, not the load event.
//
// It hooks the "load-changed" signal of every web view (an emission hook, so
// no view is missed, windows opened by pages included), installed when the
// program first asks a view to load an address, by which time the class
// exists. It adds one function call per load event; both sides carry it.
#include <webkit2/webkit2.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int output = -1;

gboolean loadChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 2 || g_value_get_enum(&values[1]) != WEBKIT_LOAD_FINISHED)
        return TRUE;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
    const char* uri = webkit_web_view_get_uri(view);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%lld.%09ld ", static_cast<long long>(now.tv_sec), now.tv_nsec);
    // One write per line, so that lines of several views never mix.
    const std::string line = std::string(stamp) + (uri ? uri : "") + "\n";
    if (output >= 0) {
        const ssize_t written = write(output, line.data(), line.size());
        static_cast<void>(written);
    }
    return TRUE;
}

__attribute__((constructor)) void start()
{
    if (const char* path = std::getenv("CORVALA_BENCH_LOADS"))
        output = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // The probe is for this program only, not for its web processes or its
    // launcher.
    unsetenv("LD_PRELOAD");
    unsetenv("CORVALA_BENCH_LOADS");
}

void hook()
{
    static bool hooked = false;
    if (hooked)
        return;
    hooked = true;
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, loadChanged, nullptr, nullptr);
}

} // namespace

extern "C" void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri)
{
    using Function = void (*)(WebKitWebView*, const gchar*);
    static auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
    hook();
    real(view, uri);
}

extern "C" void webkit_web_view_load_request(WebKitWebView* view, WebKitURIRequest* request)
{
    using Function = void (*)(WebKitWebView*, WebKitURIRequest*);
    static auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "webkit_web_view_load_request"));
    hook();
    real(view, request);
}
