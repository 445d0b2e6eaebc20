#pragma once

#include "core/browser/DownloadList.h"

#include <cstdint>
#include <optional>
#include <string>

// What the download bar, the Downloads window and a screen reader say of a
// download: its size, its state, why it failed.
namespace corvala::DownloadText {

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

// The name its row shows: the file's, else "Download".
std::string name(const DownloadEntry& entry);
// Why a failed download did not finish ("Connection reset", "“…” is not a
// folder."), else the failure's own message; empty for any other.
std::string problem(const DownloadEntry& entry);
// What a row adds when clicks just before it started nothing: "3 more
// clicks started no other download"; empty otherwise.
std::string clicks(const DownloadEntry& entry);
// The bar's line for the downloads it has no room for: "3 more in Downloads".
std::string more(std::size_t count);
// What a screen reader is told as a download starts ("Downloading
// report.csv", with what clicks() says) and ends ("report.csv downloaded", "report.csv cancelled",
// "report.csv failed: Connection reset").
std::string started(const DownloadEntry& entry);
std::string ended(const DownloadEntry& entry);
// The name of a running download's cancel button: "Cancel download report.csv".
std::string cancelName(const DownloadEntry& entry);

} // namespace corvala::DownloadText
