#include "core/base/Product.h"
#include "ui/app/Application.h"
#include "ui/base/Rendering.h"

#include <glib.h>

int main(int argc, char** argv)
{
    // Before GTK, WebKit or any thread starts: it may set their variables.
    corvala::ui::chooseRendering();
    // Dialogs without a title of their own, and GTK's messages, name the
    // application rather than its command.
    g_set_application_name(corvala::Product::name().c_str());
    corvala::ui::Application application;
    return application.run(argc, argv);
}
