#pragma once

#include <cstdint>
#include <string>

// The name a page's notification is shown under on the desktop. The page
// replaces its own notification by using the same tag again, as browsers do;
// without a tag each notification stands alone. Origins keep their tags apart.
namespace corvala::PageNotificationId {

std::string make(const std::string& origin, const std::string& tag, std::uint64_t engineId);

} // namespace corvala::PageNotificationId
