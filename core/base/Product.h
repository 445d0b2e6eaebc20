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
inline constexpr const char* hostedHost = CORVALA_HOSTED_HOST;
inline constexpr const char* documentationAddress = CORVALA_DOCS_URL;
inline constexpr const char* version = CORVALA_VERSION;

} // namespace corvala::Product
