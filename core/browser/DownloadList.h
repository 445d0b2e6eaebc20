#pragma once

#include "core/base/Result.h"
#include "core/browser/DownloadNames.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The downloads of this run, from every window, one record each: where each
// goes, how far it is, how it ended and why, and which window's bar lists
// it. The display layer hands over what the engine reports about a download
// and carries out the answers (the file to show, the partial file to
// remove); the windows' bars and the Downloads window show the records.
namespace corvala {

enum class DownloadState { Running, Finished, Cancelled, Failed };

// What a download's row says when it did not finish.
struct DownloadFailure {
    std::string message;
    // Why, when anything says why; empty otherwise.
    std::string detail;

    bool operator==(const DownloadFailure&) const = default;
};

struct DownloadEntry {
    using Number = std::uint64_t;

    // Counted from 1 in the order the downloads started.
    Number number = 0;
    // The window the download started in, as the display layer names it; 0
    // once that window has gone.
    std::uintptr_t origin = 0;
    // The file's name as shown: the destination's, once it has one.
    std::string name;
    std::optional<std::filesystem::path> file;
    // Whether the download itself made the file (it then may remove it).
    bool madeFile = false;
    std::uint64_t received = 0;
    // The size in all, when the server told it.
    std::optional<std::uint64_t> expected;
    DownloadState state = DownloadState::Running;
    bool cancelRequested = false;
    // Whether the engine has ended it; until then its destination is its own.
    bool ended = false;
    // Whether its window's bar still lists it.
    bool inBar = true;
    // Why no destination could be offered (the download folder's reason).
    std::optional<std::string> refusal;
    // Why it did not finish, once it has failed (not for the user's cancel).
    std::optional<DownloadFailure> failure;
    // Clicks on its link just before it that started nothing (DownloadClicks).
    std::size_t clicksNotStarted = 0;
};

// What a window's bar shows: a few of its downloads, the running ones first,
// and how many more the Downloads window lists.
struct BarListing {
    std::vector<const DownloadEntry*> rows;
    std::size_t more = 0;
};

class DownloadList {
public:
    using Number = DownloadEntry::Number;

    // The engine has started a download in the window that origin names.
    Number add(std::uintptr_t origin, std::string name);

    // Where the download goes: the first name for the suggestion in the
    // folder that nothing on disk has and no other download of the run holds.
    // The name is the download's from now until the engine ends it, so two
    // downloads of one name that start together never share a destination or
    // the engine's temporary file. Without a folder there is no destination;
    // the download is then to be cancelled, and its failure gives the
    // folder's reason.
    Result<std::filesystem::path> chooseDestination(Number number, std::string_view suggested, const Result<std::filesystem::path>& folder,
        const DownloadNames::Exists& exists = DownloadNames::existsOnDisk);
    // The destination, set without choosing it.
    void setFile(Number number, const std::filesystem::path& file);
    // Whether a download of the run that has not ended holds the path, as
    // its destination or as the engine's temporary file beside it.
    bool isReserved(const std::filesystem::path& path, Number except = 0) const;

    // Earlier clicks on the download's link started nothing.
    void clicksNotStarted(Number number, std::size_t count);
    // The engine made the destination's file.
    void madeFile(Number number);
    void progressed(Number number, std::uint64_t received, std::optional<std::uint64_t> expected);

    // The user's cancel: true when the download runs and is to be stopped.
    bool requestCancel(Number number);
    // The engine reports a failure: what to tell the user, unless it was the
    // user's own cancel.
    std::optional<DownloadFailure> failed(Number number, std::string_view errorMessage = {});
    // The engine's end of the download, whatever came before it: the file to
    // show when it finished. Its destination is free for others from now on.
    std::optional<std::filesystem::path> finished(Number number);
    // The file a download that did not finish leaves behind, to be removed:
    // only one the download made itself, never one that was there before.
    std::optional<std::filesystem::path> partialFile(Number number) const;

    const DownloadEntry* find(Number number) const;
    // In the order they started.
    const std::vector<DownloadEntry>& entries() const { return m_entries; }

    // What a window's bar lists: its downloads since the bar last emptied.
    std::vector<const DownloadEntry*> inBar(std::uintptr_t origin) const;
    // At most `limit` of them: the running ones first, in the order they
    // started, then the ended ones, the latest first.
    BarListing barListing(std::uintptr_t origin, std::size_t limit) const;
    // Every download of the run, for the Downloads window, in the bars' order:
    // the running ones first, in the order they started, then the ended
    // ones, the latest first.
    std::vector<const DownloadEntry*> windowListing() const;
    bool isRunningInBar(std::uintptr_t origin) const;
    // The bar has lingered after its last download ended, and empties.
    void clearBar(std::uintptr_t origin);
    // The window has gone: its downloads stay in the list, in no bar.
    void forgetOrigin(std::uintptr_t origin);
    // The window closes and leaves its downloads to another one (a window a
    // page opened only to download hands them to the window it opened
    // from): those its bar lists show in the other's bar from now on.
    void handOver(std::uintptr_t from, std::uintptr_t to);

    // Told after every change.
    using Token = std::size_t;
    Token observe(std::function<void()> changed);
    void unobserve(Token token);

private:
    DownloadEntry* entry(Number number);
    void changed();

    std::vector<DownloadEntry> m_entries;
    std::map<Token, std::function<void()>> m_observers;
    Token m_lastToken = 0;
};

} // namespace corvala
