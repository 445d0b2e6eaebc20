/*
 * Keeps entries of host, fingerprint and PEM text in memory, turns them into a text file and back,
 * and words what the user is told about a certificate. Entries from the file and from callers both
 * pass through add(), which works out the fingerprint from the PEM text again through describe()
 * and refuses an entry that differs. Fingerprints are compared as plain strings, so they must have
 * the form fingerprintText() writes; parseFingerprint() brings other spellings into it. Changes
 * made by add() and remove() stay in memory until save() writes the whole list.
 */
#include "core/browser/TrustedCertificates.h"

#include "core/base/Paths.h"
#include "core/base/PrivateFile.h"
#include "core/base/Translation.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <utility>

namespace corvala {

namespace {

constexpr std::string_view pemBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view pemEnd = "-----END CERTIFICATE-----";
constexpr std::string_view hostKey = "host ";
constexpr std::string_view fingerprintKey = "fingerprint ";
constexpr const char* fileHeader = "# The certificates you chose to trust in Corvala, each for one host only.\n"
                                   "# Remove them in Settings; Corvala rewrites this file.\n";

// Changes only A to Z, whatever the locale, so hosts compare the same on every system.
std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
    return result;
}

// The carriage return counts as blank, so a file with CRLF line ends parses like one with LF.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The property comes back as a copy that is freed here. Null becomes an empty string, which
// detailsText() shows as "not stated".
std::string propertyText(GObject* object, const char* property)
{
    g_autofree char* value = nullptr;
    g_object_get(object, property, &value, nullptr);
    return value ? value : "";
}

// g_object_get() hands over a reference to the date, which has to be released once the seconds are
// read.
std::optional<std::int64_t> propertyDate(GObject* object, const char* property)
{
    GDateTime* value = nullptr;
    g_object_get(object, property, &value, nullptr);
    if (!value)
        return std::nullopt;
    const std::int64_t seconds = g_date_time_to_unix(value);
    g_date_time_unref(value);
    return seconds;
}

std::string reasons(const std::string& host, const CertificateProblems& problems)
{
    std::vector<std::string> said;
    if (problems.unknownAuthority)
        said.push_back(tr("It does not come from an authority that this computer knows."));
    if (problems.wrongHost)
        said.push_back(fill(tr("It was not made for {1}."), { host }));
    if (problems.notYetValid)
        said.push_back(tr("It is not valid yet."));
    if (problems.expired)
        said.push_back(tr("It has expired."));
    if (problems.revoked)
        said.push_back(tr("It has been revoked."));
    if (problems.insecure)
        said.push_back(tr("It is signed in a way that is no longer safe."));
    // The flag `other` has no sentence of its own: when it is the only one set, the list is still
    // empty here and this general sentence stands in.
    if (said.empty())
        said.push_back(tr("It could not be checked."));
    std::string text;
    for (const auto& sentence : said)
        text += (text.empty() ? "" : " ") + sentence;
    return text;
}

} // namespace

namespace Certificates {

std::string fingerprintText(std::string_view digest)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // The byte must be unsigned: 0xAB gives the indexes 10 and 11, so "AB", while a negative char
    // shifted right would index before the table.
    for (unsigned char byte : digest) {
        if (!text.empty())
            text += ':';
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string fingerprint(std::string_view der)
{
    g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(der.data()), static_cast<gssize>(der.size()));
    guint8 digest[32];
    // Goes in as the size of the buffer and comes back as the number of bytes written, 32 for
    // SHA-256.
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    return fingerprintText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::optional<std::string> parseFingerprint(std::string_view text)
{
    std::string digits;
    // Separators are skipped wherever they stand and the pairs are rebuilt from the digits alone,
    // so "ab0c…" and "AB 0C…" both become "AB:0C:…".
    for (char c : text) {
        if (c == ':' || c == ' ')
            continue;
        if (!g_ascii_isxdigit(c))
            return std::nullopt;
        digits += g_ascii_toupper(c);
    }
    // Two digits a byte: 64 digits are the 32 bytes of a SHA-256 digest, and a shorter or longer
    // text is refused.
    if (digits.size() != 64)
        return std::nullopt;
    std::string text64;
    for (std::size_t index = 0; index < digits.size(); index += 2) {
        if (index)
            text64 += ':';
        text64 += digits.substr(index, 2);
    }
    return text64;
}

std::optional<CertificateDetails> describe(const std::string& pem)
{
    if (pem.find(pemBegin) == std::string::npos)
        return std::nullopt;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &error);
    if (!certificate)
        return std::nullopt;
    // The fingerprint is taken over these DER bytes, not the PEM text, so line breaks or text
    // around the block do not alter it. The array is released only after hashing, as the view
    // passed to fingerprint() points into it.
    GByteArray* der = nullptr;
    g_object_get(certificate, "certificate", &der, nullptr);
    if (!der)
        return std::nullopt;
    CertificateDetails details;
    details.fingerprint = fingerprint(std::string_view(reinterpret_cast<const char*>(der->data), der->len));
    g_byte_array_unref(der);
    details.subject = propertyText(G_OBJECT(certificate), "subject-name");
    details.issuer = propertyText(G_OBJECT(certificate), "issuer-name");
    details.notBefore = propertyDate(G_OBJECT(certificate), "not-valid-before");
    details.notAfter = propertyDate(G_OBJECT(certificate), "not-valid-after");
    return details;
}

std::string dateText(std::int64_t secondsSince1970)
{
    g_autoptr(GDateTime) date = g_date_time_new_from_unix_utc(secondsSince1970);
    // GLib gives null for a time outside the years 1 to 9999. That reads "unknown", whereas
    // detailsText() writes "not stated" for a date that is absent.
    if (!date)
        return tr("unknown");
    g_autofree char* text = g_date_time_format(date, "%Y-%m-%d %H:%M UTC");
    return text ? text : tr("unknown");
}

std::string untrustedText(const std::string& host, const CertificateProblems& problems)
{
    return fill(tr("The certificate of {1} is not trusted."), { host }) + "\n" + reasons(host, problems);
}

std::string detailsText(const CertificateDetails& details)
{
    const auto date = [](const std::optional<std::int64_t>& seconds) { return seconds ? dateText(*seconds) : tr("not stated"); };
    const auto named = [](const std::string& name) { return name.empty() ? tr("not stated") : name; };
    return fill(tr("Subject: {1}"), { named(details.subject) }) + "\n" + fill(tr("Issuer: {1}"), { named(details.issuer) }) + "\n"
        + fill(tr("Valid from: {1}"), { date(details.notBefore) }) + "\n" + fill(tr("Valid until: {1}"), { date(details.notAfter) }) + "\n"
        + tr("SHA-256 fingerprint:") + "\n" + details.fingerprint;
}

std::string trustQuestion(const std::string& host)
{
    return fill(tr("Trust the certificate of {1}?"), { host });
}

std::string trustExplanation(const std::string& host, const std::string& fingerprint)
{
    // Translators: {1} is the host, {2} the certificate's SHA-256 fingerprint.
    return fill(
        tr("Corvala will accept this certificate for {1} alone, now and whenever it starts, until you remove it in Settings. Trust it "
           "only if the people who run {1} confirm that its SHA-256 fingerprint is:\n\n{2}"),
        { host, fingerprint });
}

} // namespace Certificates

bool mayTrustCertificate(const std::optional<URL>& address, bool isOurs)
{
    if (!address || !isOurs)
        return false;
    // A host is required because entries are kept by host, and add() refuses one without it.
    const auto host = address->lowerHost();
    return address->lowerScheme() == "https" && host && !host->empty();
}

std::filesystem::path TrustedCertificates::file()
{
    return Paths::data() / "trusted-certificates.pem";
}

TrustedCertificates TrustedCertificates::load()
{
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file().c_str(), &contents, &length, nullptr))
        return {};
    // The entries hold their own copies of the text, so the buffer may be freed on return.
    return parse(std::string_view(contents, length));
}

// Goes line by line and gathers a host, a fingerprint and a PEM block, which become an entry at
// the block's end line. Outside a block, lines that match no key, such as comments and blank ones,
// are skipped. A block that is never closed adds nothing.
TrustedCertificates TrustedCertificates::parse(std::string_view text)
{
    TrustedCertificates store;
    std::string host;
    std::string fingerprint;
    std::string pem;
    bool inCertificate = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // The last line may lack a newline; start then moves past the end of the text and the loop
        // stops.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Tested first, so that within a block every line belongs to the certificate, even one
        // that begins like a key.
        if (inCertificate) {
            pem += line + "\n";
            if (line == pemEnd) {
                inCertificate = false;
                // The answer is ignored: a duplicate, or a block without a host or a matching
                // fingerprint, is left out quietly, and the next save() writes the file without
                // it. Clearing the three strings afterwards keeps a later block from inheriting
                // this one's host.
                store.add({ host, fingerprint, pem });
                host.clear();
                fingerprint.clear();
                pem.clear();
            }
        } else if (line == pemBegin) {
            inCertificate = true;
            pem = line + "\n";
        } else if (line.starts_with(hostKey)) {
            host = lower(trimmed(std::string_view(line).substr(hostKey.size())));
            // A fingerprint counts only for the host line above it, so the order in the file must
            // be host, fingerprint, certificate, as format() writes it.
            fingerprint.clear();
        } else if (line.starts_with(fingerprintKey)) {
            // An unreadable fingerprint becomes empty, which equals no certificate's, so add()
            // refuses the entry.
            fingerprint = Certificates::parseFingerprint(std::string_view(line).substr(fingerprintKey.size())).value_or("");
        }
    }
    return store;
}

std::string TrustedCertificates::format() const
{
    std::string text = fileHeader;
    for (const auto& entry : m_entries)
        text += "\n" + std::string(hostKey) + entry.host + "\n" + std::string(fingerprintKey) + entry.fingerprint + "\n" + entry.pem;
    return text;
}

Result<void> TrustedCertificates::save() const
{
    // The folder has to exist before the file can be written into it; if making it fails, that
    // error is returned and the file is not touched.
    if (Result<void> made = PrivateFile::makeFolder(file().parent_path()); !made)
        return made;
    return PrivateFile::replace(file(), format());
}

// The host matches in either case, the fingerprint only exactly as stored.
bool TrustedCertificates::contains(const std::string& host, const std::string& fingerprint) const
{
    const std::string wanted = lower(host);
    return std::any_of(
        m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.host == wanted && entry.fingerprint == fingerprint; });
}

std::vector<TrustedCertificate> TrustedCertificates::forHost(const std::string& host) const
{
    const std::string wanted = lower(host);
    std::vector<TrustedCertificate> found;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(found), [&](const auto& entry) { return entry.host == wanted; });
    return found;
}

bool TrustedCertificates::add(TrustedCertificate certificate)
{
    certificate.host = lower(trimmed(certificate.host));
    // The same certificate may be kept for several hosts, and one host may have several
    // certificates; only the pair of both must be unique.
    if (certificate.host.empty() || contains(certificate.host, certificate.fingerprint))
        return false;
    const auto details = Certificates::describe(certificate.pem);
    if (!details || details->fingerprint != certificate.fingerprint)
        return false;
    // format() puts the next entry's newline straight after this text, so ending it here leaves a
    // blank line between entries.
    if (!certificate.pem.ends_with('\n'))
        certificate.pem += '\n';
    m_entries.push_back(std::move(certificate));
    return true;
}

// Answers whether an entry was removed. add() keeps pairs unique, so at most one goes.
bool TrustedCertificates::remove(const std::string& host, const std::string& fingerprint)
{
    const std::string wanted = lower(host);
    return std::erase_if(m_entries, [&](const auto& entry) { return entry.host == wanted && entry.fingerprint == fingerprint; }) > 0;
}

} // namespace corvala
