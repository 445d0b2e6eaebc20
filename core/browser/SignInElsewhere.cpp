#include "core/browser/SignInElsewhere.h"

#include "core/base/Translation.h"

namespace corvala::SignInElsewhere {

namespace {

std::string hostOf(const std::optional<URL>& address)
{
    if (address && address->host() && !address->host()->empty())
        return *address->host();
    return "Corvala";
}

} // namespace

std::string coverText(const std::optional<URL>& home, const URL& address)
{
    // Translators: {1} is the application's host, as books.example; {2} the
    // host it sends the user to, as login.example.com.
    return fill(tr("{1} sends you to {2} to sign in."), { hostOf(home), hostOf(address) });
}

std::string coverDetail(const URL& address, bool canSignInHere)
{
    if (canSignInHere)
        // Translators: {1} is a host name, as login.example.com.
        return fill(tr("Sign in in your browser, or here in Corvala if {1} is where your organisation signs you in."), { hostOf(address) });
    // Translators: {1} is a host name, as login.example.com.
    return fill(tr("{1} opens in your browser."), { hostOf(address) });
}

bool offersSignInHere(const URL& address, bool ownerKeepsSignInHosts)
{
    return ownerKeepsSignInHosts && address.lowerScheme() == "https" && address.host() && !address.host()->empty();
}

std::string question(const URL& address)
{
    // Translators: {1} is a host name, as login.example.com.
    return fill(tr("Sign in at {1} in Corvala?"), { hostOf(address) });
}

std::string explanation(const URL& address)
{
    // Translators: {1} is a host name, as login.example.com.
    return fill(tr("Pages on {1} will then stay in Corvala's windows, as for every sign-in host listed in Settings…. Its links to "
                   "other sites still open in your browser."),
        { hostOf(address) });
}

} // namespace corvala::SignInElsewhere
