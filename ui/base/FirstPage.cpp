/*
 * Holds work back until a web view in the process first reports a finished load, then runs it in
 * order from a low-priority idle. The flags in ProcessState only move forward, from unwatched to
 * watched to loaded.
 */
#include "ui/base/FirstPage.h"

#include "ui/base/ProcessState.h"

#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

namespace corvala::ui::FirstPage {

namespace {

gboolean pageFinished(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    // Value 0 is the view and value 1 the load event; returning TRUE keeps the hook for the next
    // emission.
    if (count < 2 || g_value_get_enum(&values[1]) != WEBKIT_LOAD_FINISHED)
        return TRUE;
    g_idle_add_full(
        G_PRIORITY_LOW,
        +[](gpointer) -> gboolean {
            auto& state = ProcessState::get();
            state.firstPageLoaded = true;
            // Work may ask for more work; it runs at once from now on.
            for (auto& work : std::exchange(state.afterFirstPage, {}))
                work();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    // The hook goes once the first page has loaded.
    return FALSE;
}

} // namespace

void whenLoaded(std::function<void()> work)
{
    auto& state = ProcessState::get();
    if (state.firstPageLoaded) {
        work();
        return;
    }
    if (!state.firstPageWatched) {
        state.firstPageWatched = true;
        // The signal exists only once its class is initialised, so looking it up before any web
        // view was made would otherwise find nothing.
        g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
        g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, pageFinished, nullptr, nullptr);
    }
    state.afterFirstPage.push_back(std::move(work));
}

bool hasLoaded()
{
    return ProcessState::get().firstPageLoaded;
}

} // namespace corvala::ui::FirstPage
