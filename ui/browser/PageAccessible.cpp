/*
 * Replaces the state query in the accessible's class with one that calls the engine's query, then
 * adds states read live from the GTK widget. The replacement serves the whole process, while a
 * record attached to each accessible leads back to its own view. The page title is set separately,
 * as the accessible's name.
 */
#include "ui/browser/PageAccessible.h"

#include "core/base/AttachedOwner.h"
#include "core/base/GObjectPtr.h"
#include "ui/base/ProcessState.h"

#include <memory>

namespace corvala::ui {

namespace {

// The web view an accessible describes, hung on the accessible.
struct DescribedView {
    explicit DescribedView(WebKitWebView* webView)
        : view(webView)
    {
    }
    // Weak, so the accessible does not keep its view alive; once the view is gone, the engine's
    // states pass through unchanged.
    GObjectWeakPtr<WebKitWebView> view;
};

AtkStateSet* withTheViewsStates(AtkObject* accessible)
{
    // The caller owns the returned set, so states are added in place; none is removed.
    AtkStateSet* states = ProcessState::get().enginePageStates(accessible);
    const auto* described = ownerOf<DescribedView>(accessible);
    const auto webView = described ? described->view.lock() : nullptr;
    if (!webView)
        return states;
    GtkWidget* view = GTK_WIDGET(webView.get());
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
    // A visible view inside a hidden parent is unmapped: it gets VISIBLE without SHOWING.
    if (gtk_widget_get_mapped(view))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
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
        // Saved before the slot is overwritten: withTheViewsStates calls this pointer, and would
        // call itself endlessly if it were stored here.
        state.enginePageStates = atkClass->ref_state_set;
        atkClass->ref_state_set = withTheViewsStates;
    }
    attachOwner(accessible, std::make_unique<DescribedView>(webView));
}

void namePageForScreenReaders(WebKitWebView* webView, const std::string& title)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(webView)))
        atk_object_set_name(accessible, title.c_str());
}

} // namespace corvala::ui
