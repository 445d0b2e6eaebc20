// Property: whatever the decisions file holds, what is read back is only
// what Corvala itself would write (an http or https origin in its own form,
// a known kind, allow or block), and writing it and reading it again gives
// the same decisions.
#include "core/browser/PermissionStore.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto store = corvala::PermissionStore::parse(text);
    const auto entries = store.entries();
    for (const auto& entry : entries) {
        check(corvala::PermissionRules::origin(corvala::URL::parse(entry.origin)) == entry.origin);
        check(store.decision(entry.origin, entry.kind) == entry.decision);
    }
    check(corvala::PermissionStore::parse(store.format()).entries() == entries);
    return 0;
}
