/*
 * Checks how certificates that a user chose to trust are described, stored and looked up. A
 * certificate's PEM text gives its details and its fingerprint, and the store holds entries of
 * host, fingerprint and PEM, taking an entry only when the fingerprint really is that of the
 * certificate. The store tests cover parsing, changes in memory and the saved file with its
 * permissions. The last test puts a cache in front of such a file and counts its reads while the
 * file is changed, replaced and removed. The expected fingerprints are tied to the certificate
 * fixtures, so both have to change together.
 */
#include "core/browser/TrustedCertificates.h"
#include "core/browser/TrustedCertificatesCache.h"

#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace corvala;
using corvala::testing::modeOf;
using corvala::testing::readFile;
using corvala::testing::TemporaryFolder;
using corvala::testing::writeFile;

constexpr const char* firstFingerprint = "74:0A:43:3F:1D:27:42:AC:5C:C9:8B:28:5D:36:7D:CD:DD:2B:8B:C8:13:D1:55:3E:08:98:F9:0F:43:C5:8C:5A";
constexpr const char* secondFingerprint = "2C:6E:A6:D8:A8:36:0C:A9:35:D7:17:79:CF:CE:48:77:64:E3:66:43:9C:D1:BF:06:D3:B9:7D:2D:52:DB:29:8C";

// The certificate part of a test server's file (which holds its key too).
std::string certificate(const std::string& name)
{
    const std::string text = readFile(fs::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls" / ("server-" + name + ".pem"));
    // The line break belongs to the marker, because entries are joined end to end and the next
    // "host" has to start on a line of its own.
    const std::string end = "-----END CERTIFICATE-----\n";
    return text.substr(0, text.find(end) + end.size());
}

// Builds the file's layout by hand instead of through the store's format, so that parse is tested
// against the layout itself and not only against its own writer.
std::string entry(const std::string& host, const std::string& fingerprint, const std::string& pem)
{
    return "host " + host + "\nfingerprint " + fingerprint + "\n" + pem;
}

TEST(Fingerprint, IsWrittenAsUpperCaseHexPairsJoinedByColons)
{
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    EXPECT_EQ(Certificates::fingerprintText(std::string("\x00\x0f\xa0\xff", 4)), "00:0F:A0:FF");
    EXPECT_EQ(Certificates::fingerprintText(""), "");
    // SHA-256 of nothing and of "abc", as published with the algorithm.
    EXPECT_EQ(
        Certificates::fingerprint(""), "E3:B0:C4:42:98:FC:1C:14:9A:FB:F4:C8:99:6F:B9:24:27:AE:41:E4:64:9B:93:4C:A4:95:99:1B:78:52:B8:55");
    EXPECT_EQ(Certificates::fingerprint("abc"),
        "BA:78:16:BF:8F:01:CF:EA:41:41:40:DE:5D:AE:22:23:B0:03:61:A3:96:17:7A:9C:B4:10:FF:61:F2:00:15:AD");
}

TEST(Fingerprint, ParsesWhatPeopleWriteAndNothingElse)
{
    struct Case {
        std::string text;
        std::optional<std::string> parsed;
    };
    // The same digits as firstFingerprint, without colons and in lower case.
    const std::string lowerNoColons = "740a433f1d2742ac5cc98b285d367dcddd2b8bc813d1553e0898f90f43c58c5a";
    // Colons, spaces and case make no difference, and an accepted text comes back in the one form
    // with capitals and colons. The number of digits must be exact: two fewer or two more are
    // refused, as is a pair that is not hexadecimal.
    const std::vector<Case> cases = {
        { firstFingerprint, firstFingerprint },
        { lowerNoColons, firstFingerprint },
        { "74 0a 43 3f 1d 27 42 ac 5c c9 8b 28 5d 36 7d cd dd 2b 8b c8 13 d1 55 3e 08 98 f9 0f 43 c5 8c 5a", firstFingerprint },
        { lowerNoColons.substr(2), std::nullopt },
        { lowerNoColons + "00", std::nullopt },
        { "zz" + lowerNoColons.substr(2), std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& row : cases)
        EXPECT_EQ(Certificates::parseFingerprint(row.text), row.parsed) << row.text;
}

TEST(CertificateDetails, ComeFromThePEM)
{
    const auto details = Certificates::describe(certificate("first"));
    // Ends the test if nothing was parsed, as the lines below dereference the result.
    ASSERT_TRUE(details);
    EXPECT_EQ(details->fingerprint, firstFingerprint);
    EXPECT_NE(details->subject.find("CN=first.records.test"), std::string::npos) << details->subject;
    EXPECT_NE(details->subject.find("O=Corvala Test"), std::string::npos) << details->subject;
    EXPECT_EQ(details->issuer, details->subject) << "self-signed";
    ASSERT_TRUE(details->notBefore && details->notAfter);
    EXPECT_EQ(Certificates::dateText(*details->notBefore), "2026-12-18 20:19 UTC");
    EXPECT_EQ(Certificates::dateText(*details->notAfter), "2126-11-24 20:19 UTC");

    EXPECT_EQ(Certificates::describe(certificate("second"))->fingerprint, secondFingerprint);
    // The last text has the right markers around a body that is no certificate, so finding the
    // markers is not enough.
    for (const std::string& notOne :
        { std::string(), std::string("hello"), std::string("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n") })
        EXPECT_FALSE(Certificates::describe(notOne)) << notOne;
}

TEST(CertificateTexts, SayWhatIsWrongAndWhatTrustingMeans)
{
    struct Case {
        CertificateProblems problems;
        std::string text;
    };
    const std::string lead = "The certificate of records.example is not trusted.\n";
    // Each problem adds one sentence, in a fixed order, and several are joined by spaces. Having
    // no problem set gives the same sentence as "other", so the text never stops after its first
    // line.
    const std::vector<Case> cases = {
        { { .unknownAuthority = true }, lead + "It does not come from an authority that this computer knows." },
        { { .unknownAuthority = true, .wrongHost = true },
            lead + "It does not come from an authority that this computer knows. It was not made for records.example." },
        { { .expired = true }, lead + "It has expired." },
        { { .notYetValid = true }, lead + "It is not valid yet." },
        { { .revoked = true, .insecure = true }, lead + "It has been revoked. It is signed in a way that is no longer safe." },
        { { .other = true }, lead + "It could not be checked." },
        { {}, lead + "It could not be checked." },
    };
    for (const auto& row : cases)
        EXPECT_EQ(Certificates::untrustedText("records.example", row.problems), row.text);

    // A start time of 0 is a real time and is printed as the beginning of 1970; only a missing
    // value is printed as "not stated".
    CertificateDetails details { "CN=a", "CN=b", 0, std::nullopt, "AA:BB" };
    EXPECT_EQ(Certificates::detailsText(details),
        "Subject: CN=a\nIssuer: CN=b\nValid from: 1970-01-01 00:00 UTC\nValid until: not stated\nSHA-256 fingerprint:\nAA:BB");
    EXPECT_EQ(Certificates::trustQuestion("records.example"), "Trust the certificate of records.example?");
    const std::string explanation = Certificates::trustExplanation("records.example", "AA:BB");
    // Only the parts that matter are held fixed here: the fingerprint stands alone at the end, and
    // the text says that the trust is for this one host. The rest of the wording may change
    // without breaking the test.
    EXPECT_TRUE(explanation.ends_with("\n\nAA:BB")) << explanation;
    EXPECT_NE(explanation.find("for records.example alone"), std::string::npos) << explanation;
}

TEST(MayTrustCertificate, OnlyForASecureAddressOfOurOwn)
{
    struct Case {
        std::optional<std::string> address;
        bool isOurs;
        bool may;
    };
    // Both conditions must hold, an https address and one of our own. The scheme is compared
    // without regard to case and the port does not matter, while wss is refused although it is
    // encrypted too.
    const std::vector<Case> cases = {
        { "https://records.example/", true, true },
        { "HTTPS://Records.Example:8443/path", true, true },
        { "https://records.example/", false, false },
        { "http://records.example/", true, false },
        { "wss://records.example/", true, false },
        { std::nullopt, true, false },
    };
    for (const auto& row : cases) {
        // A missing address is passed on as no URL, which must be refused even when the page is
        // ours.
        const auto url = row.address ? URL::parse(*row.address) : std::nullopt;
        EXPECT_EQ(mayTrustCertificate(url, row.isOurs), row.may) << row.address.value_or("none") << " ours " << row.isOurs;
    }
}

TEST(TrustedCertificatesFile, ReadsValidEntriesAndDropsTheRest)
{
    const std::string first = certificate("first");
    const std::string second = certificate("second");
    struct Case {
        const char* name;
        std::string text;
        std::vector<TrustedCertificate> entries;
    };
    // An entry that is incomplete or does not agree with its certificate is dropped by itself,
    // without an error. Hosts end up in lower case and fingerprints in capitals, and a repeated
    // entry is kept once. For the carriage return, "host " has 5 characters and "records.example"
    // has 15, so inserting at 20 puts it right before the first line break. The certificate cut in
    // half has lost its end marker.
    const std::vector<Case> cases = {
        { "empty", "", {} },
        { "one", entry("records.example", firstFingerprint, first), { { "records.example", firstFingerprint, first } } },
        { "two hosts, comments, blank lines and unknown lines",
            "# note\n\n" + entry("records.example", firstFingerprint, first) + "colour blue\n\n"
                + entry("other.example", secondFingerprint, second),
            { { "records.example", firstFingerprint, first }, { "other.example", secondFingerprint, second } } },
        { "host written in capitals, fingerprint in lower case",
            entry("Records.EXAMPLE", "740a433f1d2742ac5cc98b285d367dcddd2b8bc813d1553e0898f90f43c58c5a", first),
            { { "records.example", firstFingerprint, first } } },
        { "fingerprint of another certificate", entry("records.example", secondFingerprint, first), {} },
        { "no fingerprint", "host records.example\n" + first, {} },
        { "no host", std::string("fingerprint ") + firstFingerprint + "\n" + first, {} },
        { "a host with an empty name", entry("", firstFingerprint, first), {} },
        { "the same entry twice", entry("records.example", firstFingerprint, first) + entry("records.example", firstFingerprint, first),
            { { "records.example", firstFingerprint, first } } },
        { "a certificate cut short", entry("records.example", firstFingerprint, first.substr(0, first.size() / 2)), {} },
        { "carriage returns", entry("records.example", firstFingerprint, first).insert(20, "\r"),
            { { "records.example", firstFingerprint, first } } },
    };
    for (const auto& row : cases) {
        // Parsed, written and parsed again: the second result has to match the same expected
        // entries, so format may not lose or alter any that parse accepted.
        const auto store = TrustedCertificates::parse(row.text);
        EXPECT_EQ(store.entries(), row.entries) << row.name;
        // What is written reads back as the same entries.
        EXPECT_EQ(TrustedCertificates::parse(store.format()).entries(), row.entries) << row.name;
    }
}

TEST(TrustedCertificatesFile, AddsRemovesAndFindsByHostAndFingerprint)
{
    const std::string first = certificate("first");
    const std::string second = certificate("second");
    TrustedCertificates store;
    // The host is compared without regard to case, which is why the next call finds the entry
    // already there.
    EXPECT_TRUE(store.add({ "Records.Example", firstFingerprint, first }));
    EXPECT_FALSE(store.add({ "records.example", firstFingerprint, first })) << "already trusted";
    EXPECT_FALSE(store.add({ "records.example", secondFingerprint, first })) << "the fingerprint is not the certificate's";
    // An empty host is refused even though the fingerprint and certificate belong together.
    EXPECT_FALSE(store.add({ "", secondFingerprint, second }));
    // One host may have several certificates, and one certificate may serve several hosts; it is
    // the pair that must be new.
    EXPECT_TRUE(store.add({ "records.example", secondFingerprint, second }));
    EXPECT_TRUE(store.add({ "other.example", firstFingerprint, first }));

    struct Lookup {
        std::string host;
        std::string fingerprint;
        bool contained;
    };
    // Host and fingerprint must match as a pair, and the host as a whole: a name that merely
    // begins with a trusted host, or is only its last label, is not found. The second certificate
    // is trusted for records.example and therefore not for other.example.
    for (const auto& row : std::vector<Lookup> {
             { "records.example", firstFingerprint, true },
             { "RECORDS.example", secondFingerprint, true },
             { "other.example", firstFingerprint, true },
             { "other.example", secondFingerprint, false },
             { "records.example.evil", firstFingerprint, false },
             { "example", firstFingerprint, false },
         })
        EXPECT_EQ(store.contains(row.host, row.fingerprint), row.contained) << row.host << " " << row.fingerprint;
    // The size is asserted first because the next lines index into the list. Entries of a host
    // come in the order in which they were added.
    ASSERT_EQ(store.forHost("records.example").size(), 2u);
    EXPECT_EQ(store.forHost("records.example")[0].fingerprint, firstFingerprint);
    EXPECT_EQ(store.forHost("records.example")[1].fingerprint, secondFingerprint);
    EXPECT_TRUE(store.forHost("nobody.example").empty());

    // Removing also ignores the case of the host, and reports whether there was an entry to
    // remove.
    EXPECT_TRUE(store.remove("Records.example", firstFingerprint));
    EXPECT_FALSE(store.remove("records.example", firstFingerprint));
    EXPECT_FALSE(store.contains("records.example", firstFingerprint));
    EXPECT_TRUE(store.contains("other.example", firstFingerprint)) << "the same certificate for another host stays";
}

TEST(TrustedCertificatesFile, IsSavedPrivatelyInTheDataFolderAndLoadsAgain)
{
    TemporaryFolder root;
    // Redirected before the store's file is first used; the assertion on the path stops the test
    // before saving if the file would lie elsewhere.
    Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support");
    const fs::path file = root.path() / "support/Corvala/trusted-certificates.pem";
    ASSERT_EQ(TrustedCertificates::file(), file);
    EXPECT_TRUE(TrustedCertificates::load().entries().empty()) << "no file reads as none";

    TrustedCertificates store;
    ASSERT_TRUE(store.add({ "records.example", firstFingerprint, certificate("first") }));
    ASSERT_TRUE(store.save()) << "the data folder is made when missing";
    EXPECT_EQ(modeOf(file), 0600);
    // The folder that save creates is closed to other users as well, not just the file in it.
    EXPECT_EQ(modeOf(file.parent_path()), 0700);
    EXPECT_EQ(TrustedCertificates::load().entries(), store.entries());
    // Counts what is in the folder: 1 means the saved file and nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1) << "no temporary file is left";

    // A file another program left open to others is private again once saved.
    writeFile(file, readFile(file), 0644);
    ASSERT_TRUE(store.remove("records.example", firstFingerprint));
    // Saving a store with no entries still leaves a file, whose mode is checked next, and that
    // file loads as empty.
    ASSERT_TRUE(store.save());
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_TRUE(TrustedCertificates::load().entries().empty());
}

} // namespace

namespace {

// Each own load asks which certificates to accept: the file is read again
// only when it has changed, however it changed.
TEST(TrustedCertificatesCache, ReadsTheFileOnlyWhenItChanged)
{
    TemporaryFolder root;
    const fs::path file = root.path() / "trusted-certificates.pem";
    TrustedCertificatesCache cache(file);
    EXPECT_TRUE(cache.current().entries().empty()) << "no file reads as none";
    // Looking for a file that is not there does not count as a read.
    EXPECT_EQ(cache.reads(), 0u);

    TrustedCertificates store;
    ASSERT_TRUE(store.add({ "records.example", firstFingerprint, certificate("first") }));
    writeFile(file, store.format(), 0600);
    // The steps build on each other and must run in this order: each one changes the file that the
    // step before left behind, and reads is the total since the cache was made, not the number for
    // that step.
    struct Step {
        const char* name;
        std::function<void()> change;
        unsigned reads;
        size_t entries;
    };
    const std::vector<Step> steps = {
        { "written", [] {}, 1, 1 },
        { "asked again", [] {}, 1, 1 },
        { "asked a third time", [] {}, 1, 1 },
        { "another host added",
            [&] {
                // Inside a lambda a failed ASSERT leaves only the lambda, not the test; the counts
                // checked after each step still show that the change did not happen.
                ASSERT_TRUE(store.add({ "other.example", secondFingerprint, certificate("second") }));
                writeFile(file, store.format(), 0600);
            },
            2, 2 },
        { "replaced by a file of the same size",
            [&] {
                // The same two hosts in the same order with their certificates exchanged, so the
                // text has the same length as before and the size alone cannot reveal the change.
                // It is written beside the file and renamed over it, so the cache meets a
                // different file under the old name.
                TrustedCertificates swapped;
                ASSERT_TRUE(swapped.add({ "records.example", secondFingerprint, certificate("second") }));
                ASSERT_TRUE(swapped.add({ "other.example", firstFingerprint, certificate("first") }));
                const fs::path beside = root.path() / "new.pem";
                writeFile(beside, swapped.format(), 0600);
                fs::rename(beside, file);
            },
            3, 2 },
        { "its mode changed", [&] { fs::permissions(file, fs::perms::owner_read); }, 4, 2 },
        { "removed", [&] { fs::remove(file); }, 4, 0 },
        { "removed, asked again", [] {}, 4, 0 },
        { "written again", [&] { writeFile(file, store.format(), 0600); }, 5, 2 },
    };
    // The change comes first, then one call to current, then the count. A new mode causes a read
    // even though the contents are the same. Removing the file must empty the result without a
    // read, so the total stays at 4 until the file is written again and makes it 5.
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(cache.current().entries().size(), step.entries) << step.name;
        EXPECT_EQ(cache.reads(), step.reads) << step.name;
    }
    // The exchanged file had the first certificate for other.example, so finding the second one
    // here shows that the entries come from the last file written and not from an earlier read.
    EXPECT_TRUE(cache.current().contains("other.example", secondFingerprint));
}

} // namespace
