#pragma once

#include <filesystem>

namespace corvala::ui {

// Shows the file selected in the desktop's file manager, or opens its folder
// where no file manager answers on the session bus.
void revealDownloadedFile(const std::filesystem::path& file);
// Opens the file in the desktop's default application for it.
void openDownloadedFile(const std::filesystem::path& file);

} // namespace corvala::ui
