#include "core/settings/AddressModel.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "core/base/UserDefaults.h"
#include "core/settings/Text.h"

#include <cstdlib>

namespace corvala {

namespace {

constexpr const char* addressKey = "address";

std::string shortStandard()
{
    return std::string("https://") + Product::hostedHost;
}

// A host, and a port that a server can listen on when one is written.
bool isReachable(const URL& url)
{
    if (!url.host() || url.host()->empty())
        return false;
    return !url.port() || (*url.port() >= 1 && *url.port() <= 65535);
}

} // namespace

const URL& AddressModel::standard()
{
    // The host is a build setting; one that does not make an address with a
    // host is a packaging error, and no window could open anything.
    static const URL value = [] {
        std::optional<URL> parsed = URL::parse(shortStandard() + "/");
        if (!parsed || !parsed->host())
            std::abort();
        return *parsed;
    }();
    return value;
}

URL AddressModel::current()
{
    if (std::optional<std::string> saved = UserDefaults::string(addressKey)) {
        if (std::optional<URL> url = URL::parse(*saved); url && isReachable(*url))
            return *url;
    }
    return standard();
}

AddressModel::AddressModel()
    : m_address(current().absoluteString())
{
}

void AddressModel::setAddress(std::string address)
{
    announceChange();
    m_address = std::move(address);
}

void AddressModel::setProblem(std::optional<std::string> problem)
{
    announceChange();
    m_problem = std::move(problem);
}

bool AddressModel::save()
{
    std::string text = Text::trimWhitespaceAndNewlines(m_address);
    if (text.empty()) {
        UserDefaults::remove(addressKey);
        setProblem(std::nullopt);
        return true;
    }
    if (text.find("://") == std::string::npos)
        text = "https://" + text;

    std::optional<URL> stored;
    if (std::optional<URL> parsed = URL::parse(text)) {
        const std::string scheme = parsed->lowerScheme();
        if ((scheme == "https" || scheme == "http") && parsed->host() && !parsed->host()->empty()) {
            // The authority keeps the user name, password and port as typed;
            // the path becomes "/" and the query and fragment go.
            stored = URL::parse(scheme + "://" + parsed->authority() + "/");
        }
    }
    if (!stored || !isReachable(*stored)) {
        // Translators: {1} is the default address, as https://corvala.example.
        setProblem(fill(tr("That is not a web address. It looks like {1}"), { shortStandard() }));
        return false;
    }
    UserDefaults::setString(addressKey, stored->absoluteString());
    setProblem(std::nullopt);
    return true;
}

} // namespace corvala
