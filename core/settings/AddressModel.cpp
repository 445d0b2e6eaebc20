#include "core/settings/AddressModel.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "core/base/UserDefaults.h"
#include "core/settings/Text.h"

#include <algorithm>
#include <cstdlib>

namespace corvala {

namespace {

constexpr const char* addressKey = "address";
// Stored as the origins' full addresses separated by single spaces, which no
// address contains.
constexpr const char* signInHostsKey = "signInHosts";

bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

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

// The one reading of a web address the user types, for the hosted address and
// the sign-in hosts alike: a text without "://" is taken as https, and what
// it names must be an http or https address that a server can answer at.
std::optional<URL> readWebAddress(std::string_view text)
{
    const std::string full = text.find("://") == std::string_view::npos ? "https://" + std::string(text) : std::string(text);
    std::optional<URL> parsed = URL::parse(full);
    if (!parsed)
        return std::nullopt;
    const std::string scheme = parsed->lowerScheme();
    if ((scheme != "https" && scheme != "http") || !isReachable(*parsed))
        return std::nullopt;
    return parsed;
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

std::vector<URL> AddressModel::currentSignInHosts()
{
    const std::optional<std::string> saved = UserDefaults::string(signInHostsKey);
    if (!saved)
        return {};
    // A stored list that no longer reads (edited by hand) counts for nothing
    // rather than for part of itself.
    auto parsed = parseSignInHosts(*saved);
    return parsed ? parsed.value() : std::vector<URL> {};
}

std::string AddressModel::formatSignInHosts(const std::vector<URL>& hosts)
{
    std::string text;
    for (const URL& host : hosts) {
        if (!text.empty())
            text += ", ";
        text += host.authority();
    }
    return text;
}

Result<std::vector<URL>> AddressModel::parseSignInHosts(std::string_view text)
{
    std::vector<URL> hosts;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string item(text.substr(at, end - at));
        at = end;

        const std::optional<URL> parsed = readWebAddress(item);
        std::optional<URL> origin;
        if (parsed && parsed->lowerScheme() == "https") {
            const std::string host = *parsed->lowerHost();
            std::string authority = host.find(':') != std::string::npos ? "[" + host + "]" : host;
            if (parsed->port())
                authority += ":" + std::to_string(*parsed->port());
            origin = URL::parse("https://" + authority + "/");
        }
        if (!origin)
            return Error { fill(tr("“{1}” is not a sign-in host. Sign-in hosts use https, like https://login.example.com"), { item }) };
        if (std::find(hosts.begin(), hosts.end(), *origin) == hosts.end())
            hosts.push_back(*origin);
    }
    return hosts;
}

AddressModel::AddressModel()
    : m_address(current().absoluteString())
    , m_signInHosts(formatSignInHosts(currentSignInHosts()))
{
}

void AddressModel::setSignInHosts(std::string hosts)
{
    announceChange();
    m_signInHosts = std::move(hosts);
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
    // Nothing is stored unless both the address and the sign-in hosts read.
    const auto signInHosts = parseSignInHosts(m_signInHosts);
    if (!signInHosts) {
        setProblem(signInHosts.error().description);
        return false;
    }
    const std::string text = Text::trimWhitespaceAndNewlines(m_address);
    if (text.empty()) {
        UserDefaults::remove(addressKey);
        storeSignInHosts(signInHosts.value());
        setProblem(std::nullopt);
        return true;
    }
    std::optional<URL> stored;
    if (std::optional<URL> parsed = readWebAddress(text)) {
        // The authority keeps the user name, password and port as typed;
        // the path becomes "/" and the query and fragment go.
        stored = URL::parse(parsed->lowerScheme() + "://" + parsed->authority() + "/");
    }
    if (!stored || !isReachable(*stored)) {
        // Translators: {1} is the default address, as https://corvala.example.
        setProblem(fill(tr("That is not a web address. It looks like {1}"), { shortStandard() }));
        return false;
    }
    UserDefaults::setString(addressKey, stored->absoluteString());
    storeSignInHosts(signInHosts.value());
    setProblem(std::nullopt);
    return true;
}

void AddressModel::storeSignInHosts(const std::vector<URL>& hosts)
{
    if (hosts.empty()) {
        UserDefaults::remove(signInHostsKey);
        return;
    }
    std::string text;
    for (const URL& host : hosts)
        text += (text.empty() ? "" : " ") + host.absoluteString();
    UserDefaults::setString(signInHostsKey, text);
}

} // namespace corvala
