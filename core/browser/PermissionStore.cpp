/*
 * Holds permission decisions in a map from origin to kind to decision, and moves them to and from
 * JSON on disk. load reads the file and parse keeps just the entries it recognises; save writes
 * what format makes of the map. set and reset change memory alone, so a change outlasts the store
 * only if save is called afterwards.
 */
#include "core/browser/PermissionStore.h"

#include "core/base/Paths.h"
#include "core/base/PrivateFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace corvala {

namespace {

constexpr const char* allowText = "allow";
constexpr const char* blockText = "block";

// An origin as origin() writes it, and nothing else: a hand-edited key that
// is not one never matches a page.
bool isOriginText(const std::string& text)
{
    const auto url = URL::parse(text);
    return url && (url->path().empty()) && !url->query() && !url->fragment()
        && PermissionRules::origin(url) == std::optional<std::string>(text);
}

} // namespace

std::filesystem::path PermissionStore::file()
{
    return Paths::data() / "permissions.json";
}

PermissionStore PermissionStore::load()
{
    std::ifstream stream(file(), std::ios::binary);
    if (!stream)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    return parse(text.str());
}

PermissionStore PermissionStore::parse(const std::string& text)
{
    PermissionStore store;
    // The false turns exceptions off: broken text gives a discarded value, which is not an object,
    // so the store stays empty.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return store;
    for (const auto& [origin, kinds] : json.items()) {
        if (!kinds.is_object() || !isOriginText(origin))
            continue;
        for (const auto& [name, value] : kinds.items()) {
            const auto kind = PermissionRules::kindNamed(name);
            if (!kind || !value.is_string())
                continue;
            // get_ref throws for a value of another type, hence the is_string test before it.
            const auto& decision = value.get_ref<const std::string&>();
            if (decision == allowText)
                store.set(origin, *kind, PermissionDecision::Allow);
            else if (decision == blockText)
                store.set(origin, *kind, PermissionDecision::Block);
        }
    }
    return store;
}

std::string PermissionStore::format() const
{
    nlohmann::json json = nlohmann::json::object();
    // The map is sorted and so are the keys of a JSON object here, so equal decisions give equal
    // text.
    for (const auto& [origin, kinds] : m_decisions) {
        nlohmann::json entry = nlohmann::json::object();
        for (const auto& [kind, decision] : kinds)
            entry[std::string(PermissionRules::name(kind))] = decision == PermissionDecision::Allow ? allowText : blockText;
        json[origin] = std::move(entry);
    }
    return json.dump(2) + "\n";
}

Result<void> PermissionStore::save() const
{
    // If the folder cannot be made, its error is returned and replace is not called.
    if (Result<void> made = PrivateFile::makeFolder(file().parent_path()); !made)
        return made;
    return PrivateFile::replace(file(), format());
}

std::optional<PermissionDecision> PermissionStore::decision(const std::string& origin, PermissionKind kind) const
{
    const auto found = m_decisions.find(origin);
    if (found == m_decisions.end())
        return std::nullopt;
    const auto decided = found->second.find(kind);
    if (decided == found->second.end())
        return std::nullopt;
    return decided->second;
}

void PermissionStore::set(const std::string& origin, PermissionKind kind, PermissionDecision decision)
{
    // Replaces an earlier decision. The origin is not checked here: one in another form than
    // origin() writes would be saved, then dropped by parse at the next load.
    m_decisions[origin][kind] = decision;
}

bool PermissionStore::reset(const std::string& origin, PermissionKind kind)
{
    const auto found = m_decisions.find(origin);
    if (found == m_decisions.end() || found->second.erase(kind) == 0)
        return false;
    // An origin without decisions is removed, so format does not write an empty object for it.
    if (found->second.empty())
        m_decisions.erase(found);
    return true;
}

std::vector<PermissionStore::Entry> PermissionStore::entries() const
{
    std::vector<Entry> list;
    for (const auto& [origin, kinds] : m_decisions) {
        // Going by this list rather than the inner map keeps the promised order even if the enum's
        // values change.
        for (PermissionKind kind : allPermissionKinds) {
            if (const auto decided = kinds.find(kind); decided != kinds.end())
                list.push_back({ origin, kind, decided->second });
        }
    }
    return list;
}

std::pair<std::vector<std::string>, std::vector<std::string>> PermissionStore::notificationOrigins() const
{
    std::pair<std::vector<std::string>, std::vector<std::string>> lists;
    for (const auto& [origin, kinds] : m_decisions) {
        // An origin with decisions on other kinds alone appears in neither list.
        if (const auto decided = kinds.find(PermissionKind::Notifications); decided != kinds.end())
            (decided->second == PermissionDecision::Allow ? lists.first : lists.second).push_back(origin);
    }
    return lists;
}

} // namespace corvala
