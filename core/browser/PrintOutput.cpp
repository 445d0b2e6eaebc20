#include "core/browser/PrintOutput.h"

#include "core/base/Translation.h"

#include <algorithm>

namespace corvala::PrintOutput {

std::filesystem::path folder(const char* documents, const std::filesystem::path& home)
{
    if (documents && *documents)
        return documents;
    return home;
}

std::string fileName(std::string_view title)
{
    std::string name(title);
    std::replace(name.begin(), name.end(), '/', '-');
    // A title that reduces to nothing (empty, only dots or control
    // characters) gets a name of its own; a page is not a download.
    if (DownloadNames::safeName(name) == DownloadNames::emptyName())
        name = tr("Corvala page");
    // Made safe with its extension, so a long title is cut before ".pdf".
    return DownloadNames::safeName(name + ".pdf");
}

std::filesystem::path destination(const std::filesystem::path& folder, std::string_view title, const DownloadNames::Exists& exists)
{
    return DownloadNames::chooseDestination(folder, fileName(title), exists);
}

} // namespace corvala::PrintOutput
