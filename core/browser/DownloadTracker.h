#pragma once

#include "core/base/Result.h"
#include "core/browser/DownloadNames.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// What becomes of the downloads of one window: where each goes, what its end
// shows (the file, or why it did not finish), and how the file is shown. The
// display layer hands over what the engine reports and carries out the answers.
namespace corvala {

// What the window says when a download does not finish.
struct DownloadFailure {
    std::string message;
    // Why, when anything says why; empty otherwise.
    std::string detail;

    bool operator==(const DownloadFailure&) const = default;
};

class DownloadTracker {
public:
    // The display layer's identity for one download while it lasts.
    using Id = std::uintptr_t;

    // Starts the download's record; false when it is already tracked.
    bool start(Id id);
    bool isTracked(Id id) const { return m_records.contains(id); }

    // Where the download goes: a free name in the folder for the suggested
    // name. Without a folder there is no destination; the download is then to
    // be cancelled, and its failure gives the folder's reason.
    Result<std::filesystem::path> chooseDestination(Id id, std::string_view suggested, const Result<std::filesystem::path>& folder,
        const DownloadNames::Exists& exists = DownloadNames::existsOnDisk);

    // The engine reports a failure, and then the end as for any download.
    DownloadFailure failed(Id id, std::string_view errorMessage);
    // The end of the download, failed or not: the file to show when it
    // succeeded. The record goes.
    std::optional<std::filesystem::path> finished(Id id);

private:
    struct Record {
        std::optional<std::filesystem::path> destination;
        // Why no destination could be offered.
        std::optional<std::string> refusal;
        bool failed = false;
    };
    std::map<Id, Record> m_records;
};

// How a finished download is shown: the file selected in the desktop's file
// manager, and where no file manager answers, its folder opened.
namespace Reveal {

enum class Step {
    ShowInFileManager,
    OpenFolder,
    Done,
};

inline constexpr Step first = Step::ShowInFileManager;
// The step after one that succeeded or failed. A session bus that cannot be
// reached is a file manager that did not answer.
Step next(Step step, bool succeeded);

// The file's and its folder's addresses; none for a path that has none.
struct Addresses {
    std::string file;
    std::string folder;
};
std::optional<Addresses> addressesOf(const std::filesystem::path& file);

} // namespace Reveal

} // namespace corvala
