#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The downloads of this run, as the windows' download bars and the Downloads
// window show them: each one's name, size so far and in all, and how it
// ended. DownloadTracker decides where a download goes and what its failure
// says; this list carries on from there with what the user sees of it
// while it runs and after it has ended.
namespace corvala {

enum class DownloadState { Running, Finished, Cancelled, Failed };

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
    // Whether its window's bar still lists it.
    bool inBar = true;
};

class DownloadList {
public:
    using Number = DownloadEntry::Number;

    Number add(std::uintptr_t origin, std::string name);
    // The destination chosen and, when made, made by the download.
    void setFile(Number number, const std::filesystem::path& file);
    void madeFile(Number number);
    void progressed(Number number, std::uint64_t received, std::optional<std::uint64_t> expected);

    // The user's cancel: true when the download runs and is to be stopped.
    bool requestCancel(Number number);
    // The engine reports a failure; true when it is one to tell the user
    // about (not the user's own cancel).
    bool failed(Number number);
    // The engine's end of the download, whatever came before it.
    void finished(Number number);
    // The file a download that did not finish leaves behind, to be removed:
    // only one the download made itself, never one that was there before.
    std::optional<std::filesystem::path> partialFile(Number number) const;

    const DownloadEntry* find(Number number) const;
    // In the order they started.
    const std::vector<DownloadEntry>& entries() const { return m_entries; }

    // What a window's bar lists: its downloads since the bar last emptied.
    std::vector<const DownloadEntry*> inBar(std::uintptr_t origin) const;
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

// The texts of a download's size and state.
namespace DownloadText {

// In decimal units as the desktop's file manager shows them: "512 bytes",
// "1 byte", "12.3 kB", "1.2 MB", "3.4 GB".
std::string size(std::uint64_t bytes);
// "1.2 MB of 3.4 MB"; only the size so far when the size in all is unknown.
std::string progress(std::uint64_t received, std::optional<std::uint64_t> expected);
// The progress while it runs, else how it ended ("Finished, 3.4 MB",
// "Cancelled", "Failed").
std::string status(const DownloadEntry& entry);
// How far along it is, from 0 to 1; none when the size in all is unknown
// (the display then pulses).
std::optional<double> fraction(std::uint64_t received, std::optional<std::uint64_t> expected);

} // namespace DownloadText

} // namespace corvala
