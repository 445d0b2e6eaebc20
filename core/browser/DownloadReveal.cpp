#include "core/browser/DownloadReveal.h"

#include <glib.h>

namespace corvala::Reveal {

Step next(Step step, bool succeeded)
{
    switch (step) {
    case Step::ShowInFileManager:
        return succeeded ? Step::Done : Step::OpenFolder;
    case Step::OpenFolder:
    case Step::Done:
        break;
    }
    // Nobody can act on a folder that cannot be opened; the file is there all the same.
    return Step::Done;
}

std::optional<Addresses> addressesOf(const std::filesystem::path& file)
{
    g_autofree char* fileURI = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    g_autofree char* folderURI = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
    if (!fileURI || !folderURI)
        return std::nullopt;
    return Addresses { fileURI, folderURI };
}

} // namespace corvala::Reveal
