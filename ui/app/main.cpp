#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "ui/app/Application.h"
#include "ui/base/Rendering.h"
#include "ui/base/Timeline.h"

#include <glib.h>

int main(int argc, char** argv)
{
    corvala::ui::Timeline::mark("main");
    // Before GTK, WebKit or any thread starts: it may set their variables.
    corvala::ui::chooseRendering();
    // The user's language from the environment, before the first text is
    // made: the menus, the options' help and every window's texts.
    corvala::Translation::start();
    // Dialogs without a title of their own, and GTK's messages, name the
    // application rather than its command.
    g_set_application_name(corvala::Product::name().c_str());
    corvala::ui::Application application;
    corvala::ui::Timeline::watchStart();
    return application.run(argc, argv);
}
