#include "core/browser/DownloadText.h"

#include "core/base/Translation.h"

#include <algorithm>
#include <cstdio>

namespace corvala::DownloadText {

std::string size(std::uint64_t bytes)
{
    if (bytes < 1000)
        return fill(trn("{1} byte", "{1} bytes", static_cast<unsigned long>(bytes)), { std::to_string(bytes) });
    static const char* const units[] = { "kB", "MB", "GB", "TB", "PB", "EB" };
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // The unit is chosen after rounding to one decimal, so that 999,999
    // bytes read "1.0 MB" and never "1000.0 kB". The decimal separator is
    // the user's locale's, as GTK set it.
    while (unit + 1 < std::size(units) && value >= 999.95) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string progress(std::uint64_t received, std::optional<std::uint64_t> expected)
{
    if (!expected)
        return size(received);
    // Translators: the size so far of a download, then its whole size, as "1.5 MB of 3.0 MB".
    return fill(trc("download progress", "{1} of {2}"), { size(received), size(*expected) });
}

std::string status(const DownloadEntry& entry)
{
    switch (entry.state) {
    case DownloadState::Running:
        return progress(entry.received, entry.expected);
    case DownloadState::Finished:
        return fill(tr("Finished, {1}"), { size(entry.received) });
    case DownloadState::Cancelled:
        return tr("Cancelled");
    case DownloadState::Failed:
        return tr("Failed");
    }
    return {};
}

std::optional<double> fraction(std::uint64_t received, std::optional<std::uint64_t> expected)
{
    if (!expected)
        return std::nullopt;
    if (*expected == 0)
        return 1.0;
    return std::min(1.0, static_cast<double>(received) / static_cast<double>(*expected));
}

std::string name(const DownloadEntry& entry)
{
    return entry.name.empty() ? tr("Download") : entry.name;
}

std::string problem(const DownloadEntry& entry)
{
    if (entry.state != DownloadState::Failed || !entry.failure)
        return {};
    return entry.failure->detail.empty() ? entry.failure->message : entry.failure->detail;
}

std::string more(std::size_t count)
{
    // Translators: the download bar's last line, for the downloads it has no room for; it opens the Downloads window.
    return fill(trn("{1} more in Downloads", "{1} more in Downloads", static_cast<unsigned long>(count)), { std::to_string(count) });
}

std::string clicks(const DownloadEntry& entry)
{
    if (entry.clicksNotStarted == 0)
        return {};
    const auto count = static_cast<unsigned long>(entry.clicksNotStarted);
    // Translators: beside a download, when the link was clicked again before the download began and those clicks did nothing.
    return fill(
        trn("{1} more click started no other download", "{1} more clicks started no other download", count), { std::to_string(count) });
}

std::string started(const DownloadEntry& entry)
{
    const std::string text = fill(tr("Downloading {1}"), { name(entry) });
    const std::string more = clicks(entry);
    // Translators: a screen reader's news of a download that started, then of the clicks that started nothing.
    return more.empty() ? text : fill(trc("download started", "{1}; {2}"), { text, more });
}

std::string ended(const DownloadEntry& entry)
{
    switch (entry.state) {
    case DownloadState::Running:
        return started(entry);
    case DownloadState::Finished:
        return fill(tr("{1} downloaded"), { name(entry) });
    case DownloadState::Cancelled:
        return fill(tr("{1} cancelled"), { name(entry) });
    case DownloadState::Failed:
        break;
    }
    // Translators: a screen reader's news of a failed download: its name, then why it failed.
    return fill(tr("{1} failed: {2}"), { name(entry), problem(entry) });
}

std::string cancelName(const DownloadEntry& entry)
{
    return fill(tr("Cancel download {1}"), { name(entry) });
}

} // namespace corvala::DownloadText
