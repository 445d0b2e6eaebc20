// Properties of the navigation rules and of the application's own-address
// rule they ask, over addresses read as the window reads WebKit's and origins
// made from the input (mode, base, network address, sign-in hosts, a home
// redirect): the same question always gets the same answer; nothing on a host
// that none of those name is ever allowed into the window, at the navigation
// or at its response; a response without an address is refused; a file that
// is no page is never shown as one; and nothing but a web, mail or telephone
// address is handed to another application.
#include "core/browser/NavigationPolicy.h"
#include "core/browser/OwnOrigins.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace corvala;

std::optional<URL> parsed(const std::string& text)
{
    return text.empty() ? std::nullopt : URL::parseFromEngine(text);
}

// The hosts the origins were told of, by an account of their own: an address
// on any other host is foreign whatever the rule says. Loopback names count
// for one another, since they are one server.
bool isKnownHost(const OwnOrigins& origins, const URL& url)
{
    const auto host = url.lowerHost();
    if (!host || !origins.base())
        return false;
    std::vector<URL> told { *origins.base() };
    if (origins.mode() == OwnOrigins::Mode::Local && origins.network())
        told.push_back(*origins.network());
    if (origins.mode() == OwnOrigins::Mode::Hosted)
        told.insert(told.end(), origins.signInHosts().begin(), origins.signInHosts().end());
    told.insert(told.end(), origins.adopted().begin(), origins.adopted().end());
    const bool loopback = OwnOrigins::isLoopbackHost(*host);
    if (loopback && origins.mode() == OwnOrigins::Mode::Local)
        return true;
    for (const URL& known : told) {
        const auto knownHost = known.lowerHost();
        if (knownHost && (*knownHost == *host || (loopback && OwnOrigins::isLoopbackHost(*knownHost))))
            return true;
    }
    return false;
}

void checkOpenOutside(const ActionVerdict& verdict, const std::optional<URL>& url)
{
    if (verdict.openOutside)
        check(verdict.decision == PolicyDecision::Cancel && url && mayOpenExternally(*url));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto target = static_cast<NavigationTarget>(input.ConsumeIntegralInRange<int>(0, 3));
    const bool download = input.ConsumeBool();
    const bool canShow = input.ConsumeBool();
    const bool mainFrame = input.ConsumeBool();
    const bool withDisposition = input.ConsumeBool();
    const bool canMakeWindow = input.ConsumeBool();
    const std::string disposition = input.ConsumeRandomLengthString(40);
    const std::string mimeType = input.ConsumeRandomLengthString(40);

    OwnOrigins origins(input.ConsumeBool() ? OwnOrigins::Mode::Local : OwnOrigins::Mode::Hosted);
    origins.setBase(parsed(input.ConsumeRandomLengthString(40)));
    origins.setNetwork(parsed(input.ConsumeRandomLengthString(40)));
    std::vector<URL> signInHosts;
    for (int i = input.ConsumeIntegralInRange<int>(0, 2); i > 0; --i) {
        if (auto host = parsed(input.ConsumeRandomLengthString(40)))
            signInHosts.push_back(*host);
    }
    origins.setSignInHosts(signInHosts);
    // A redirect chain of home's load, from the base through the input's steps.
    if (origins.base()) {
        std::vector<URL> chain { *origins.base() };
        for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
            if (auto step = parsed(input.ConsumeRandomLengthString(40)))
                chain.push_back(*step);
        }
        const auto verdict = origins.judgeHomeRedirect(chain);
        check(verdict == origins.judgeHomeRedirect(chain));
        const bool wasOurs = origins.isOurs(chain.back());
        const bool adopted = origins.adoptHomeRedirect(chain);
        check(adopted == (verdict == OwnOrigins::HomeRedirect::SameSite));
        check(!(adopted && wasOurs));
        if (adopted) {
            check(origins.isOurs(chain.back()));
            // Only the stored address's own site is ever taken on, never by
            // a move to plain http, and never through a sign-in host.
            for (std::size_t step = 1; step < chain.size(); ++step) {
                check(OwnOrigins::sameSite(*origins.base(), chain[step]));
                check(!(chain[step - 1].lowerScheme() == "https" && chain[step].lowerScheme() == "http"));
                check(!origins.isSignInHost(chain[step]));
            }
            const std::string arrivedHost = *chain.back().lowerHost();
            const std::string baseHost = origins.base()->lowerHost().value_or("");
            check(arrivedHost == baseHost || OwnOrigins::siteOf(arrivedHost) == OwnOrigins::siteOf(baseHost)
                || (OwnOrigins::isLoopbackHost(arrivedHost) && OwnOrigins::isLoopbackHost(baseHost)));
        }
    }
    const auto ours = [&origins](const URL& address) { return origins.isOurs(address); };

    const std::string address = input.ConsumeRemainingBytesAsString();
    const std::optional<URL> url = parsed(address);
    if (url) {
        check(ours(*url) == ours(*url));
        if (ours(*url))
            check(isKnownHost(origins, *url));
    }
    const auto isForeignWebAddress = [&](const URL& address) {
        const std::string scheme = address.lowerScheme();
        return (scheme == "http" || scheme == "https" || !address.hasScheme()) && !isKnownHost(origins, address);
    };

    const NavigationAction action { url, download, target };
    const ActionVerdict verdict = decideNavigationAction(action, ours);
    check(verdict == decideNavigationAction(action, ours));
    checkOpenOutside(verdict, url);
    if (!url)
        check(verdict == ActionVerdict { PolicyDecision::Cancel });
    if (verdict.decision == PolicyDecision::Allow)
        check(url && (ours(*url) || isAlwaysAllowedScheme(*url)));
    if (url && isForeignWebAddress(*url))
        check(verdict.decision != PolicyDecision::Allow);
    // Only a web address in a frame of unknown kind waits for its response.
    if (verdict.decision == PolicyDecision::DecideAtResponse)
        check(target == NavigationTarget::Unknown && url && (url->lowerScheme() == "http" || url->lowerScheme() == "https"));

    const ResponseInfo response { url, withDisposition ? std::optional<std::string>(disposition) : std::nullopt, canShow, mainFrame,
        mimeType };
    const ActionVerdict answer = decideResponse(response, ours);
    check(answer == decideResponse(response, ours));
    checkOpenOutside(answer, url);
    if (!url || (!isAlwaysAllowedScheme(*url) && !ours(*url)))
        check(answer.decision == PolicyDecision::Cancel);
    if (url && isForeignWebAddress(*url))
        check(answer.decision == PolicyDecision::Cancel);
    if (answer.openOutside)
        check(mainFrame);
    // What the engine cannot show, or a file that is no page, is never shown.
    if (!canShow || isDownloadOnlyType(mimeType))
        check(answer.decision != PolicyDecision::Allow);

    const NewWindowDecision window = decideNewWindow(url, url && ours(*url), canMakeWindow);
    check(window == decideNewWindow(url, url && ours(*url), canMakeWindow));
    if (window == NewWindowDecision::MakeWindow)
        check(url && ours(*url) && canMakeWindow);
    if (window == NewWindowDecision::OpenOutside)
        check(url && mayOpenExternally(*url));
    return 0;
}
