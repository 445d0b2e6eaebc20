// Properties of the navigation rules, over addresses read as the window reads
// WebKit's: the same question always gets the same answer; nothing on a
// foreign host is ever allowed into the window, at the navigation or at its
// response; a response without an address is refused; a file that is no page
// is never shown as one; and nothing but a web, mail or telephone address is
// handed to another application.
#include "core/browser/NavigationPolicy.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace corvala;

// The application's own addresses here: anything on 127.0.0.1:8080 or
// localhost:8080, as in local mode.
bool ours(const URL& url)
{
    const auto host = url.lowerHost();
    return host && (*host == "127.0.0.1" || *host == "localhost") && url.port() == 8080;
}

bool isForeignWebAddress(const URL& url)
{
    const std::string scheme = url.lowerScheme();
    return (scheme == "http" || scheme == "https" || !url.hasScheme()) && !ours(url);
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
    const std::string address = input.ConsumeRemainingBytesAsString();
    const std::optional<URL> url = address.empty() ? std::nullopt : URL::parseFromEngine(address);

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
