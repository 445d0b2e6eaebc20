#pragma once

#include "core/base/Result.h"
#include "core/browser/PermissionRules.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvala {

// The decisions the user asked Corvala to remember, per origin and kind, kept
// in "permissions.json" in the data folder (0600, replaced atomically):
//
//   {"https://books.example": {"notifications": "allow", "camera": "block"}}
//
// A file that does not parse, an entry that is not an http or https origin, a
// kind or a decision it does not know are left out: nothing is allowed that
// the user did not allow.
class PermissionStore {
public:
    struct Entry {
        std::string origin;
        PermissionKind kind;
        PermissionDecision decision;

        bool operator==(const Entry&) const = default;
    };

    static std::filesystem::path file();
    // Reads file(); a missing or unreadable file reads as empty.
    static PermissionStore load();
    static PermissionStore parse(const std::string& text);
    std::string format() const;
    // Writes file(), making the data folder if needed.
    Result<void> save() const;

    std::optional<PermissionDecision> decision(const std::string& origin, PermissionKind kind) const;
    void set(const std::string& origin, PermissionKind kind, PermissionDecision decision);
    // Answers whether there was a decision to forget.
    bool reset(const std::string& origin, PermissionKind kind);
    // By origin, then in the order of allPermissionKinds.
    std::vector<Entry> entries() const;
    // The origins whose notifications are allowed and blocked.
    std::pair<std::vector<std::string>, std::vector<std::string>> notificationOrigins() const;

private:
    std::map<std::string, std::map<PermissionKind, PermissionDecision>> m_decisions;
};

} // namespace corvala
