#pragma once

#include <string>

// Build-time facts about the product.
namespace corvala::Product {

// The application name: the build's product name, "Corvala" when none is set.
inline std::string name()
{
    std::string value = CORVALA_PRODUCT_NAME;
    return value.empty() ? std::string("Corvala") : value;
}
// The name of Corvala's own folders below the user's data, config and cache
// folders, and of the group its user defaults are kept in: "Corvala" whatever
// the build names the product, so that a renamed build still finds the data
// and the defaults of the user's earlier runs.
inline constexpr const char* folderName = "Corvala";
// The application ID: the GApplication's bus name, and the name of the desktop
// entry, the icon and the AppStream component that the package installs.
inline constexpr const char* identifier = "org.corvala.Corvala";
inline constexpr const char* hostedHost = CORVALA_HOSTED_HOST;
inline constexpr const char* documentationAddress = CORVALA_DOCS_URL;
// The project's website, which the About panel shows.
inline constexpr const char* homepage = CORVALA_HOMEPAGE;
inline constexpr const char* version = CORVALA_VERSION;

} // namespace corvala::Product
