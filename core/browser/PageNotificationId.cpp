#include "core/browser/PageNotificationId.h"

#include <glib.h>

namespace corvala::PageNotificationId {

std::string make(const std::string& origin, const std::string& tag, std::uint64_t engineId)
{
    // Hashed, so that any tag a page picks makes a name the desktop takes,
    // and the origin is part of it, so that two origins' tags never meet.
    const std::string key = tag.empty() ? origin + "\n#" + std::to_string(engineId) : origin + "\ntag:" + tag;
    g_autofree char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), static_cast<gssize>(key.size()));
    return std::string("page-") + (digest ? digest : "");
}

} // namespace corvala::PageNotificationId
