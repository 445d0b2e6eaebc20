/*
 * Keeps one record per download from start() until finished() removes it, and answers the display
 * layer from it. chooseDestination() and failed() note the destination, the refusal or the failure
 * there, and finished() reads them to decide whether there is a file to show. An id without a
 * record still gets its answer from the first two, but nothing is remembered. Reveal holds no
 * state and only names the next step.
 */
#include "core/browser/DownloadTracker.h"

#include "core/base/Translation.h"

#include <glib.h>

namespace corvala {

namespace {

constexpr const char* failureMessage = N_("The download did not finish");

} // namespace

bool DownloadTracker::start(Id id)
{
    // An id already present keeps its record unchanged, destination included.
    return m_records.try_emplace(id).second;
}

Result<std::filesystem::path> DownloadTracker::chooseDestination(
    Id id, std::string_view suggested, const Result<std::filesystem::path>& folder, const DownloadNames::Exists& exists)
{
    auto it = m_records.find(id);
    if (!folder) {
        if (it != m_records.end())
            it->second.refusal = folder.error().description;
        return folder.error();
    }
    std::filesystem::path destination = DownloadNames::chooseDestination(folder.value(), suggested, exists);
    if (it != m_records.end())
        it->second.destination = destination;
    return destination;
}

DownloadFailure DownloadTracker::failed(Id id, std::string_view errorMessage)
{
    DownloadFailure failure { tr(failureMessage), std::string(errorMessage) };
    if (auto it = m_records.find(id); it != m_records.end()) {
        it->second.failed = true;
        // The folder's reason replaces the engine's message, since it is why the download had no
        // destination.
        if (it->second.refusal)
            failure.detail = *it->second.refusal;
    }
    return failure;
}

std::optional<std::filesystem::path> DownloadTracker::finished(Id id)
{
    auto it = m_records.find(id);
    if (it == m_records.end())
        return std::nullopt;
    // Taken out before the erase, which destroys the element the iterator points to.
    const Record record = std::move(it->second);
    m_records.erase(it);
    // The engine reports the end of a failed download as well; only a success is shown.
    if (record.failed)
        return std::nullopt;
    return record.destination;
}

namespace Reveal {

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
    // GLib gives null for a path that is not absolute; whichever address was made is freed on
    // every return.
    g_autofree char* fileURI = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    g_autofree char* folderURI = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
    if (!fileURI || !folderURI)
        return std::nullopt;
    return Addresses { fileURI, folderURI };
}

} // namespace Reveal

} // namespace corvala
