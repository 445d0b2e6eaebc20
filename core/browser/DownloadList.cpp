#include "core/browser/DownloadList.h"

#include "core/base/Translation.h"

#include <algorithm>
#include <cstdio>

namespace corvala {

DownloadList::Number DownloadList::add(std::uintptr_t origin, std::string name)
{
    DownloadEntry added;
    added.number = m_entries.size() + 1;
    added.origin = origin;
    added.name = std::move(name);
    // A new download brings back a bar that had emptied; what ended before
    // it stays out.
    m_entries.push_back(std::move(added));
    changed();
    return m_entries.back().number;
}

DownloadEntry* DownloadList::entry(Number number)
{
    if (number == 0 || number > m_entries.size())
        return nullptr;
    return &m_entries[number - 1];
}

const DownloadEntry* DownloadList::find(Number number) const
{
    return const_cast<DownloadList*>(this)->entry(number);
}

void DownloadList::setFile(Number number, const std::filesystem::path& file)
{
    if (auto* e = entry(number)) {
        e->file = file;
        if (!file.filename().empty())
            e->name = file.filename().string();
        changed();
    }
}

void DownloadList::madeFile(Number number)
{
    if (auto* e = entry(number))
        e->madeFile = true;
}

void DownloadList::progressed(Number number, std::uint64_t received, std::optional<std::uint64_t> expected)
{
    auto* e = entry(number);
    if (!e || e->state != DownloadState::Running)
        return;
    e->received = received;
    // A server that sends more than it announced was wrong about the size.
    e->expected = expected && *expected >= received ? expected : std::nullopt;
    changed();
}

bool DownloadList::requestCancel(Number number)
{
    auto* e = entry(number);
    if (!e || e->state != DownloadState::Running)
        return false;
    e->cancelRequested = true;
    return true;
}

bool DownloadList::failed(Number number)
{
    auto* e = entry(number);
    if (!e || e->state != DownloadState::Running)
        return false;
    e->state = e->cancelRequested ? DownloadState::Cancelled : DownloadState::Failed;
    changed();
    return e->state == DownloadState::Failed;
}

void DownloadList::finished(Number number)
{
    auto* e = entry(number);
    if (!e || e->state != DownloadState::Running)
        return;
    e->state = DownloadState::Finished;
    if (e->expected)
        e->received = *e->expected;
    changed();
}

std::optional<std::filesystem::path> DownloadList::partialFile(Number number) const
{
    const auto* e = find(number);
    if (!e || !e->file || !e->madeFile)
        return std::nullopt;
    if (e->state != DownloadState::Cancelled && e->state != DownloadState::Failed)
        return std::nullopt;
    return e->file;
}

std::vector<const DownloadEntry*> DownloadList::inBar(std::uintptr_t origin) const
{
    std::vector<const DownloadEntry*> listed;
    if (origin == 0)
        return listed;
    for (const auto& e : m_entries) {
        if (e.origin == origin && e.inBar)
            listed.push_back(&e);
    }
    return listed;
}

bool DownloadList::isRunningInBar(std::uintptr_t origin) const
{
    const auto listed = inBar(origin);
    return std::any_of(listed.begin(), listed.end(), [](const DownloadEntry* e) { return e->state == DownloadState::Running; });
}

void DownloadList::clearBar(std::uintptr_t origin)
{
    // A download that still runs keeps the bar; it empties only when all have ended.
    if (isRunningInBar(origin))
        return;
    for (auto& e : m_entries) {
        if (e.origin == origin)
            e.inBar = false;
    }
    changed();
}

void DownloadList::handOver(std::uintptr_t from, std::uintptr_t to)
{
    if (from == 0 || from == to)
        return;
    if (to == 0) {
        forgetOrigin(from);
        return;
    }
    for (auto& e : m_entries) {
        if (e.origin == from)
            e.origin = to;
    }
    changed();
}

void DownloadList::forgetOrigin(std::uintptr_t origin)
{
    for (auto& e : m_entries) {
        if (e.origin == origin) {
            e.origin = 0;
            e.inBar = false;
        }
    }
    changed();
}

DownloadList::Token DownloadList::observe(std::function<void()> observer)
{
    const Token token = ++m_lastToken;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void DownloadList::unobserve(Token token)
{
    m_observers.erase(token);
}

void DownloadList::changed()
{
    // An observer may stop observing while it is told.
    auto observers = m_observers;
    for (auto& [token, observer] : observers)
        observer();
}

namespace DownloadText {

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

} // namespace DownloadText

} // namespace corvala
