#include "ui/app/Application.h"
#include "ui/base/Rendering.h"

int main(int argc, char** argv)
{
    // Before GTK, WebKit or any thread starts: it may set their variables.
    corvala::ui::chooseRendering();
    corvala::ui::Application application;
    return application.run(argc, argv);
}
