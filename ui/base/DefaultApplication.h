#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace corvala::ui {

// Hands an address (a web, mail or telephone address, or a file's) to the
// user's default application for it, without waiting for the launch. The
// launch context tells the desktop which screen the application starts on
// (the widget's, else the default display's) so that it can show the start.
// `done`, when given, is told once whether the launch worked.
void openInDefaultApplication(const std::string& uri, GtkWidget* on = nullptr, std::function<void(bool opened)> done = {});

} // namespace corvala::ui
