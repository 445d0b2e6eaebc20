#pragma once

#include "core/app/Desktop.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace corvala::ui {

// The "Settings" window: not resizable, not minimisable, centred, sized by its
// form. Closing it with its close button stores nothing.
std::shared_ptr<SettingsWindow> openServerSettingsWindow(GtkApplication* application, std::shared_ptr<SettingsModel> model,
    const std::string& computerName, std::function<void()> onSave, std::function<void()> onCancel);
std::shared_ptr<SettingsWindow> openAddressSettingsWindow(
    GtkApplication* application, std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel);

} // namespace corvala::ui
