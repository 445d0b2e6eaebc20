#include "ui/browser/PageAccessible.h"

#include "ui/base/ProcessState.h"

namespace corvala::ui {

namespace {

constexpr const char* viewKey = "corvala-page-view";

void freeWeakRef(gpointer data)
{
    auto* ref = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(ref);
    g_free(ref);
}

AtkStateSet* withTheViewsStates(AtkObject* accessible)
{
    AtkStateSet* states = ProcessState::get().enginePageStates(accessible);
    auto* ref = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(accessible), viewKey));
    GtkWidget* view = ref ? GTK_WIDGET(g_weak_ref_get(ref)) : nullptr;
    if (!view)
        return states;
    if (gtk_widget_is_sensitive(view)) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (gtk_widget_get_can_focus(view))
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (gtk_widget_has_focus(view))
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (gtk_widget_get_visible(view))
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(view))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    g_object_unref(view);
    return states;
}

} // namespace

void describePageToScreenReaders(WebKitWebView* webView)
{
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(webView));
    if (!accessible)
        return;
    auto& state = ProcessState::get();
    if (!state.enginePageStates) {
        // Every view's accessible is of the engine's one class; its states
        // are widened once, for the process, ahead of the engine's own.
        auto* atkClass = ATK_OBJECT_GET_CLASS(accessible);
        state.enginePageStates = atkClass->ref_state_set;
        atkClass->ref_state_set = withTheViewsStates;
    }
    auto* ref = g_new0(GWeakRef, 1);
    g_weak_ref_init(ref, webView);
    g_object_set_data_full(G_OBJECT(accessible), viewKey, ref, freeWeakRef);
}

void namePageForScreenReaders(WebKitWebView* webView, const std::string& title)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(webView)))
        atk_object_set_name(accessible, title.c_str());
}

} // namespace corvala::ui
