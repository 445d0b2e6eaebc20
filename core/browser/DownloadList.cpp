#include "core/browser/DownloadList.h"

#include "core/base/Translation.h"

#include <algorithm>

namespace corvala {

namespace {

constexpr const char* failureMessage = N_("The download did not finish");

} // namespace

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

Result<std::filesystem::path> DownloadList::chooseDestination(
    Number number, std::string_view suggested, const Result<std::filesystem::path>& folder, const DownloadNames::Exists& exists)
{
    DownloadEntry* e = entry(number);
    if (!folder) {
        if (e) {
            e->refusal = folder.error().description;
            // Named as it would have been, so its row says which one failed.
            if (!suggested.empty())
                e->name = DownloadNames::safeName(suggested);
            changed();
        }
        return folder.error();
    }
    const auto taken = [&](const std::filesystem::path& path) { return isReserved(path, number) || exists(path); };
    std::filesystem::path destination = DownloadNames::chooseDestination(folder.value(), suggested, taken);
    if (e)
        setFile(number, destination);
    return destination;
}

bool DownloadList::isReserved(const std::filesystem::path& path, Number except) const
{
    const std::filesystem::path temporary = DownloadNames::temporaryFile(path);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const DownloadEntry& e) {
        if (e.number == except || e.ended || !e.file)
            return false;
        // A name is also taken when it is another's temporary file, or when
        // its own temporary file would be another's destination.
        return *e.file == path || DownloadNames::temporaryFile(*e.file) == path || *e.file == temporary;
    });
}

void DownloadList::clicksNotStarted(Number number, std::size_t count)
{
    if (auto* e = entry(number)) {
        e->clicksNotStarted = count;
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

std::optional<DownloadFailure> DownloadList::failed(Number number, std::string_view errorMessage)
{
    auto* e = entry(number);
    if (!e || e->state != DownloadState::Running)
        return std::nullopt;
    e->state = e->cancelRequested ? DownloadState::Cancelled : DownloadState::Failed;
    if (e->state == DownloadState::Failed)
        e->failure = DownloadFailure { tr(failureMessage), e->refusal ? *e->refusal : std::string(errorMessage) };
    changed();
    return e->failure;
}

std::optional<std::filesystem::path> DownloadList::finished(Number number)
{
    auto* e = entry(number);
    if (!e || e->ended)
        return std::nullopt;
    e->ended = true;
    if (e->state == DownloadState::Running) {
        e->state = DownloadState::Finished;
        if (e->expected)
            e->received = *e->expected;
    }
    changed();
    // The engine reports the end of a failed download as well; only a success is shown.
    if (e->state != DownloadState::Finished)
        return std::nullopt;
    return e->file;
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

namespace {

// The running downloads first, in the order they started; then the ended
// ones, the latest news first, so that a failure that has just happened is
// not hidden behind older finished downloads.
void inListingOrder(std::vector<const DownloadEntry*>& listed)
{
    const auto ended
        = std::stable_partition(listed.begin(), listed.end(), [](const DownloadEntry* e) { return e->state == DownloadState::Running; });
    std::reverse(ended, listed.end());
}

} // namespace

std::vector<const DownloadEntry*> DownloadList::windowListing() const
{
    std::vector<const DownloadEntry*> listed;
    for (const auto& entry : m_entries)
        listed.push_back(&entry);
    inListingOrder(listed);
    return listed;
}

BarListing DownloadList::barListing(std::uintptr_t origin, std::size_t limit) const
{
    std::vector<const DownloadEntry*> listed = inBar(origin);
    inListingOrder(listed);
    BarListing listing;
    listing.more = listed.size() > limit ? listed.size() - limit : 0;
    listed.resize(std::min(listed.size(), limit));
    listing.rows = std::move(listed);
    return listing;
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

} // namespace corvala
