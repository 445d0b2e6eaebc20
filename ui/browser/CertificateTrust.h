#pragma once

#include "core/base/URL.h"

#include <gio/gio.h>

namespace corvala::ui {

class BrowserWindow;

// Certificates from a private authority on the application's own server: the
// cover that tells of a refused one, its details, the question before
// trusting it, and the engine told of every certificate the user trusts.
namespace CertificateTrust {

// Before a load of the address: when it is a secure address of our own, the
// engine accepts the certificates that the user trusts for its host.
void allowTrusted(const URL& url, bool isOurs);

// The window's answer to a load whose certificate the engine refused. False
// when trusting is not on offer (another site's address); the load then fails
// as any other does.
bool refused(BrowserWindow& window, const char* failingURI, GTlsCertificate* certificate, GTlsCertificateFlags errors);

// WebKit reports the first refusal of a certificate on a host for which it
// accepts another one as a cancelled operation, not as a refused certificate;
// a later try reports it as it is. Loads the address once more, and answers
// true, for the first few such failures of one of our secure addresses in a row.
bool retriedRefusal(BrowserWindow& window, const char* failingURI, const GError* error);

} // namespace CertificateTrust

} // namespace corvala::ui
