#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>

// What a window says when the server sends home's load to another site, as a
// service does that signs its users in through an identity provider: the
// cover's text and second line, and the question before that site is let into
// Corvala's windows as a sign-in host.
namespace corvala::SignInElsewhere {

// "<home's host> sends you to <host> to sign in."
std::string coverText(const std::optional<URL>& home, const URL& address);
// What the user can do: sign in here only over https, where the site is the
// one its certificate names.
std::string coverDetail(const URL& address, bool canSignInHere);
// Whether the cover offers Sign In Here: an https site, where the owner keeps
// sign-in hosts.
bool offersSignInHere(const URL& address, bool ownerKeepsSignInHosts);
std::string question(const URL& address);
std::string explanation(const URL& address);

} // namespace corvala::SignInElsewhere
