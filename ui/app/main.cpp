#include "ui/app/Application.h"

int main(int argc, char** argv)
{
    corvala::ui::Application application;
    return application.run(argc, argv);
}
