/*
 * Creates the process-wide state on first use and adds named style sheets to the default screen.
 */
#include "ui/base/ProcessState.h"

namespace corvala::ui {

ProcessState& ProcessState::get()
{
    // Deliberately never destroyed (see the class comment).
    static auto* state = new ProcessState;
    return *state;
}

void installStyleOnce(const std::string& name, const char* css)
{
    auto& installed = ProcessState::get().installedStyles;
    // The name alone decides: other CSS under a name already installed is ignored.
    if (installed.contains(name))
        return;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return;
    installed.insert(name);
    // The screen takes its own reference, so this one may go on return.
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace corvala::ui
