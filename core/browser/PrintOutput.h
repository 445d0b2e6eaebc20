#pragma once

#include "core/base/Translation.h"
#include "core/browser/DownloadNames.h"

#include <filesystem>
#include <string>
#include <string_view>

// Where "Print to File" writes unless the user picks another file. The working
// folder (GTK's default) is wherever Corvala was started from, often a folder
// the user cannot write to or would never look in.
namespace corvala::PrintOutput {

// The XDG documents folder, else the home folder.
std::filesystem::path folder(const char* documents, const std::filesystem::path& home);

// The page's title as a PDF file name: a title can hold slashes, which become
// dashes so the whole title stays in the name; an empty title gives a name of
// its own.
std::string fileName(std::string_view title);

// The first free file for the title in the folder, never an existing one.
std::filesystem::path destination(
    const std::filesystem::path& folder, std::string_view title, const DownloadNames::Exists& exists = DownloadNames::existsOnDisk);

// The alert shown when a print job fails; the system's reason goes below it.
inline constexpr const char* failureText = N_("The page could not be printed.");

} // namespace corvala::PrintOutput
