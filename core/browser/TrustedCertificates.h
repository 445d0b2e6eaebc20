#pragma once

#include "core/base/Result.h"
#include "core/base/URL.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Certificates that the user chose to trust for the application's own server:
// what a certificate says about itself, the rule for when trusting one may be
// offered, the texts that offer it, and the file that keeps the choices.
namespace corvala {

// What a certificate says about itself, as the certificate's details show it.
struct CertificateDetails {
    std::string subject;
    std::string issuer;
    // Seconds since 1970 in UTC; absent when the certificate does not say.
    std::optional<std::int64_t> notBefore;
    std::optional<std::int64_t> notAfter;
    // The SHA-256 fingerprint of the certificate's DER form, as fingerprintText writes it.
    std::string fingerprint;
};

// Why the engine refused a certificate, as far as it tells.
struct CertificateProblems {
    bool unknownAuthority = false;
    bool wrongHost = false;
    bool notYetValid = false;
    bool expired = false;
    bool revoked = false;
    bool insecure = false;
    bool other = false;
};

namespace Certificates {

// A digest's bytes as upper-case hexadecimal pairs joined by colons
// ("AB:0C:…"), the way certificate viewers show fingerprints.
std::string fingerprintText(std::string_view digest);
// The SHA-256 fingerprint of a certificate's DER bytes.
std::string fingerprint(std::string_view der);
// A fingerprint as it may be written by hand (either case, with or without
// colons or spaces between the pairs) in the form fingerprintText writes;
// nothing unless it is 32 bytes of hexadecimal.
std::optional<std::string> parseFingerprint(std::string_view text);

// Reads one PEM certificate; nothing when the text holds none.
std::optional<CertificateDetails> describe(const std::string& pem);

// "2026-12-18 10:30 UTC".
std::string dateText(std::int64_t secondsSince1970);

// What the cover says: "The certificate of <host> is not trusted.\n<why>".
std::string untrustedText(const std::string& host, const CertificateProblems& problems);
// The certificate's details, a line each, with the fingerprint last.
std::string detailsText(const CertificateDetails& details);
// The question asked before trusting, and what it explains with the fingerprint.
std::string trustQuestion(const std::string& host);
std::string trustExplanation(const std::string& host, const std::string& fingerprint);

} // namespace Certificates

// Whether the user may trust a refused certificate for the address: only for
// a secure address of the application's own, never for another site, so that
// nobody can make a page of theirs look trusted by way of Corvala.
bool mayTrustCertificate(const std::optional<URL>& address, bool isOurs);

struct TrustedCertificate {
    // Lower case, as URL::lowerHost gives it.
    std::string host;
    std::string fingerprint;
    // The certificate itself, which the engine needs to accept it again.
    std::string pem;

    bool operator==(const TrustedCertificate&) const = default;
};

// The certificates the user trusts, each for one host, kept in
// "trusted-certificates.pem" in the data folder. An entry whose fingerprint
// does not match its certificate is dropped when read: the file names what
// is trusted, and a certificate cannot hide under another one's fingerprint.
class TrustedCertificates {
public:
    static std::filesystem::path file();
    // Reads the file afresh; a missing or unreadable one reads as empty.
    static TrustedCertificates load();
    static TrustedCertificates parse(std::string_view text);
    std::string format() const;
    // Writes the file atomically with the mode 0600 (making the data folder if
    // it is missing).
    Result<void> save() const;

    const std::vector<TrustedCertificate>& entries() const { return m_entries; }
    bool contains(const std::string& host, const std::string& fingerprint) const;
    // The entries for the host, in the order they were trusted.
    std::vector<TrustedCertificate> forHost(const std::string& host) const;
    // Answers false when the certificate is already trusted for the host, or
    // when its fingerprint is not the certificate's.
    bool add(TrustedCertificate certificate);
    bool remove(const std::string& host, const std::string& fingerprint);

private:
    std::vector<TrustedCertificate> m_entries;
};

} // namespace corvala
