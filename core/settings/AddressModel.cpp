#include "core/settings/AddressModel.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "core/base/UserDefaults.h"
#include "core/browser/BlockedPorts.h"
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
        if (origin && BlockedPorts::blocks(*origin))
            return Error { BlockedPorts::problemText(*origin) };
        if (!origin)
            return Error { fill(tr("“{1}” is not a sign-in host. Sign-in hosts use https, like https://login.example.com."), { item }) };
        if (std::find(hosts.begin(), hosts.end(), *origin) == hosts.end())
            hosts.push_back(*origin);
    }
    return hosts;
}

bool AddressModel::addSignInHost(const URL& origin)
{
    const auto read = parseSignInHosts(origin.authority());
    if (!read || read.value().size() != 1 || origin.lowerScheme() != "https")
        return false;
    std::vector<URL> hosts = currentSignInHosts();
    if (std::find(hosts.begin(), hosts.end(), read.value().front()) == hosts.end())
        hosts.push_back(read.value().front());
    storeSignInHosts(hosts);
    return true;
}

AddressModel::AddressModel()
    : m_address(current().absoluteString())
    , m_signInHosts(formatSignInHosts(currentSignInHosts()))
    , m_certificates(TrustedCertificates::load().entries())
{
}

void AddressModel::setSignInHosts(std::string hosts)
{
    m_signInHosts = std::move(hosts);
    announceChange();
}

void AddressModel::setAddress(std::string address)
{
    m_address = std::move(address);
    announceChange();
}

void AddressModel::setProblem(std::optional<std::string> problem, std::optional<Field> field)
{
    m_problemField = problem ? field : std::nullopt;
    m_problem = std::move(problem);
    announceChange();
}

void AddressModel::removeCertificate(const std::string& host, const std::string& fingerprint)
{
    const auto found = std::find_if(m_certificates.begin(), m_certificates.end(),
        [&](const TrustedCertificate& entry) { return entry.host == host && entry.fingerprint == fingerprint; });
    if (found == m_certificates.end())
        return;
    m_removed.push_back(*found);
    m_certificates.erase(found);
    announceChange();
}

bool AddressModel::save()
{
    // Nothing is stored unless both the address and the sign-in hosts read.
    const auto signInHosts = parseSignInHosts(m_signInHosts);
    if (!signInHosts) {
        setProblem(signInHosts.error().description, Field::signInHosts);
        return false;
    }
    const std::string text = Text::trimWhitespaceAndNewlines(m_address);
    std::optional<URL> stored;
    if (!text.empty()) {
        if (std::optional<URL> parsed = readWebAddress(text)) {
            // The authority keeps the user name, password and port as typed;
            // the path becomes "/" and the query and fragment go.
            stored = URL::parse(parsed->lowerScheme() + "://" + parsed->authority() + "/");
        }
        // The engine would show an empty page there; the form says why instead.
        if (stored && BlockedPorts::blocks(*stored)) {
            setProblem(BlockedPorts::problemText(*stored), Field::address);
            return false;
        }
        if (!stored || !isReachable(*stored)) {
            // Translators: {1} is the default address, as https://corvala.example.
            setProblem(fill(tr("That is not a web address. It looks like {1}."), { shortStandard() }), Field::address);
            return false;
        }
    }

    // The certificates first: a removal the user asked for that did not
    // happen must not pass for saved.
    Result<void> saved = storeRemovals();
    if (saved)
        saved = stored ? UserDefaults::setString(addressKey, stored->absoluteString()) : UserDefaults::remove(addressKey);
    if (saved)
        saved = storeSignInHosts(signInHosts.value());
    if (!saved) {
        setProblem(tr("The settings could not be saved: ") + saved.error().description);
        return false;
    }
    setProblem(std::nullopt);
    return true;
}

Result<void> AddressModel::storeSignInHosts(const std::vector<URL>& hosts)
{
    if (hosts.empty()) {
        if (Result<void> removed = UserDefaults::remove(signInHostsKey); !removed)
            return removed;
        // An empty list of the user's own stands against the administrator's.
        if (UserDefaults::string(signInHostsKey))
            return UserDefaults::setString(signInHostsKey, "");
        return {};
    }
    std::string text;
    for (const URL& host : hosts)
        text += (text.empty() ? "" : " ") + host.absoluteString();
    return UserDefaults::setString(signInHostsKey, text);
}

Result<void> AddressModel::storeRemovals()
{
    if (m_removed.empty())
        return {};
    // Loaded afresh, so that a certificate trusted since the form opened stays.
    TrustedCertificates store = TrustedCertificates::load();
    for (const TrustedCertificate& entry : m_removed)
        store.remove(entry.host, entry.fingerprint);
    if (Result<void> saved = store.save(); !saved)
        return saved;
    m_removed.clear();
    return {};
}

} // namespace corvala
