#include "ui/browser/CertificateTrust.h"

#include "core/base/AttachedOwner.h"
#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "core/browser/TrustedCertificates.h"
#include "ui/base/Alert.h"
#include "ui/base/ProcessState.h"
#include "ui/browser/BrowserWindow.h"
#include "ui/browser/WebContext.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvala::ui::CertificateTrust {

namespace {

CertificateProblems problemsOf(GTlsCertificateFlags errors)
{
    CertificateProblems problems;
    problems.unknownAuthority = errors & G_TLS_CERTIFICATE_UNKNOWN_CA;
    problems.wrongHost = errors & G_TLS_CERTIFICATE_BAD_IDENTITY;
    problems.notYetValid = errors & G_TLS_CERTIFICATE_NOT_ACTIVATED;
    problems.expired = errors & G_TLS_CERTIFICATE_EXPIRED;
    problems.revoked = errors & G_TLS_CERTIFICATE_REVOKED;
    problems.insecure = errors & G_TLS_CERTIFICATE_INSECURE;
    problems.other = errors & G_TLS_CERTIFICATE_GENERIC_ERROR;
    return problems;
}

std::string pemOf(GTlsCertificate* certificate)
{
    g_autofree char* pem = nullptr;
    g_object_get(certificate, "certificate-pem", &pem, nullptr);
    return pem ? pem : "";
}

// A dialog over the window that goes when answered; the answer is handed on.
void ask(GtkWindow* parent, GtkMessageType type, const std::string& message, const std::string& informative,
    const std::vector<std::pair<std::string, int>>& buttons, int defaultResponse, std::function<void(int)> answered)
{
    AlertContent content;
    content.type = type;
    content.message = message;
    content.detail = informative;
    content.title = message;
    // The fingerprint can be copied, to compare it with what the server's
    // people give.
    content.selectableDetail = true;
    for (const auto& [title, response] : buttons)
        content.buttons.push_back({ title, response });
    content.defaultResponse = defaultResponse;
    showAlert(parent, content, std::move(answered));
}

// The loads of a refused own address tried again in a row, hung on the web view.
struct RefusalRetries {
    int tried;
};

void forgetRetry(BrowserWindow& window)
{
    attachOwner(window.webView(), std::unique_ptr<RefusalRetries>());
}

const TrustedCertificates& trustedCertificates()
{
    auto& cache = ProcessState::get().trustedCertificates;
    const auto file = TrustedCertificates::file();
    if (!cache || cache->file() != file)
        cache.emplace(file);
    return cache->current();
}

struct Refusal {
    std::weak_ptr<BrowserWindow> window;
    URL address;
    std::string host;
    GObjectPtr<GTlsCertificate> certificate;
    std::string pem;
    CertificateDetails details;
};

void trust(const std::shared_ptr<Refusal>& refusal)
{
    TrustedCertificates store = TrustedCertificates::load();
    store.add({ refusal->host, refusal->details.fingerprint, refusal->pem });
    // A store that cannot be written still lets the page open now; only the
    // next start does not remember the choice.
    if (Result<void> saved = store.save(); !saved)
        g_warning("%s", saved.error().description.c_str());
    WebContext::allowCertificate(refusal->host, refusal->certificate.get(), refusal->details.fingerprint);
    if (auto window = refusal->window.lock(); window && window->window())
        window->load(refusal->address);
}

} // namespace

void allowTrusted(const URL& url, bool isOurs)
{
    if (!mayTrustCertificate(url, isOurs))
        return;
    for (const auto& trusted : trustedCertificates().forHost(*url.lowerHost())) {
        g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_pem(trusted.pem.c_str(), -1, nullptr);
        if (certificate)
            WebContext::allowCertificate(trusted.host, certificate, trusted.fingerprint);
    }
}

bool retriedRefusal(BrowserWindow& window, const char* failingURI, const GError* error)
{
    const auto address = failingURI ? URL::parse(failingURI) : std::nullopt;
    // Each connection the engine opens to the host may be the first it
    // refuses so (a busy engine opens more than one), but a few tries in a
    // row are enough.
    constexpr int tries = 3;
    const auto* retries = ownerOf<RefusalRetries>(window.webView());
    const int tried = retries ? retries->tried : 0;
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) || !mayTrustCertificate(address, address && window.isOurs(*address))
        || tried >= tries) {
        forgetRetry(window);
        return false;
    }
    attachOwner(window.webView(), std::make_unique<RefusalRetries>(RefusalRetries { tried + 1 }));
    window.load(*address);
    return true;
}

bool refused(BrowserWindow& window, const char* failingURI, GTlsCertificate* certificate, GTlsCertificateFlags errors)
{
    forgetRetry(window);
    const auto address = failingURI ? URL::parse(failingURI) : std::nullopt;
    if (!mayTrustCertificate(address, address && window.isOurs(*address)) || !certificate)
        return false;
    auto refusal = std::make_shared<Refusal>(Refusal {
        window.weak_from_this(), *address, *address->lowerHost(), GObjectPtr<GTlsCertificate>::ref(certificate), pemOf(certificate), {} });
    const auto details = Certificates::describe(refusal->pem);
    if (!details)
        return false;
    refusal->details = *details;

    // A certificate the user trusts in a file this process has not told the
    // engine of yet (written by another window's load a moment ago, say).
    if (trustedCertificates().contains(refusal->host, details->fingerprint)
        && WebContext::allowCertificate(refusal->host, certificate, details->fingerprint)) {
        window.load(*address);
        return true;
    }

    const auto parent = [refusal]() -> GtkWindow* {
        auto controller = refusal->window.lock();
        return controller ? controller->window() : nullptr;
    };
    auto showCertificate = [refusal, parent] {
        if (GtkWindow* over = parent())
            ask(over, GTK_MESSAGE_INFO, fill(tr("Certificate of {1}"), { refusal->host }), Certificates::detailsText(refusal->details),
                { { tr("Close"), GTK_RESPONSE_CLOSE } }, GTK_RESPONSE_CLOSE, [](int) {});
    };
    auto trustCertificate = [refusal, parent] {
        if (GtkWindow* over = parent())
            ask(over, GTK_MESSAGE_WARNING, Certificates::trustQuestion(refusal->host),
                Certificates::trustExplanation(refusal->host, refusal->details.fingerprint),
                { { tr("Cancel"), GTK_RESPONSE_CANCEL }, { tr("Trust"), GTK_RESPONSE_ACCEPT } }, GTK_RESPONSE_CANCEL,
                [refusal](int response) {
                    if (response == GTK_RESPONSE_ACCEPT)
                        trust(refusal);
                });
    };
    window.cover().untrusted(Certificates::untrustedText(refusal->host, problemsOf(errors)), showCertificate, trustCertificate);
    return true;
}

} // namespace corvala::ui::CertificateTrust
