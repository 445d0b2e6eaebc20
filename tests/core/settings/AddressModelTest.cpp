#include "core/settings/AddressModel.h"
#include "core/base/Paths.h"
#include "core/base/Product.h"
#include "core/base/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using corvala::AddressModel;
namespace UserDefaults = corvala::UserDefaults;

const std::string defaultHost = corvala::Product::hostedHost;
const std::string refusal = "That is not a web address. It looks like https://" + defaultHost + ".";

// Each case keeps the user defaults in a folder of its own.
class AddressModelTest : public ::testing::Test {
protected:
    void SetUp() override { corvala::Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support"); }

    corvala::testing::TemporaryFolder root;
};

TEST_F(AddressModelTest, StandardIsTheHostedHostWithTheRootPath)
{
    EXPECT_EQ(AddressModel::standard().absoluteString(), "https://" + defaultHost + "/");
    EXPECT_EQ(AddressModel::standard().scheme(), "https");
    EXPECT_EQ(AddressModel::standard().host(), defaultHost);
    EXPECT_EQ(AddressModel::standard().path(), "/");
}

TEST_F(AddressModelTest, ANewModelShowsTheAddressInForce)
{
    EXPECT_EQ(AddressModel::current(), AddressModel::standard());
    AddressModel fresh;
    EXPECT_EQ(fresh.address(), "https://" + defaultHost + "/");
    EXPECT_EQ(fresh.problem(), std::nullopt);

    UserDefaults::setString("address", "https://server.example/");
    AddressModel saved;
    EXPECT_EQ(saved.address(), "https://server.example/");
}

struct StoredCase {
    const char* name;
    const char* stored;
    const char* current; // nullptr: the standard address
};

class CurrentAddress : public AddressModelTest, public ::testing::WithParamInterface<StoredCase> { };

TEST_P(CurrentAddress, UsesTheStoredEntryOnlyWhenItHasAHost)
{
    UserDefaults::setString("address", GetParam().stored);
    const std::string expected = GetParam().current ? GetParam().current : AddressModel::standard().absoluteString();
    EXPECT_EQ(AddressModel::current().absoluteString(), expected);
}

// current() takes what another program stored exactly as it is, whatever its
// scheme or path, provided it parses with a host.
INSTANTIATE_TEST_SUITE_P(Entries, CurrentAddress,
    ::testing::Values(StoredCase { "Saved", "https://server.example/", "https://server.example/" },
        StoredCase { "AnotherSchemeAndPath", "ftp://files.example/x?y", "ftp://files.example/x?y" },
        StoredCase { "NoHost", "https:///path", nullptr }, StoredCase { "Relative", "server.example", nullptr },
        StoredCase { "DoesNotParse", "https://a b/", nullptr }, StoredCase { "Empty", "", nullptr },
        StoredCase { "PortNoServerCanListenOn", "https://server.example:99999/", nullptr },
        StoredCase { "PortZero", "https://server.example:0/", nullptr },
        StoredCase { "HighestPort", "https://server.example:65535/", "https://server.example:65535/" }),
    [](const auto& row) { return std::string(row.param.name); });

struct SaveCase {
    const char* name;
    std::string typed;
    std::optional<std::string> stored; // absent: the entry is removed (or refused, see saved)
    bool saved;
};

class Saving : public AddressModelTest, public ::testing::WithParamInterface<SaveCase> { };

TEST_P(Saving, NormalisesOrRefusesTheTypedAddress)
{
    const SaveCase& row = GetParam();
    UserDefaults::setString("address", "https://before.example/");
    AddressModel model;
    model.setAddress(row.typed);
    int announcements = 0;
    model.observe([&] { ++announcements; });

    EXPECT_EQ(model.save(), row.saved);
    EXPECT_GE(announcements, 1);
    // The field keeps the text as typed, whatever the outcome.
    EXPECT_EQ(model.address(), row.typed);
    if (row.saved) {
        EXPECT_EQ(model.problem(), std::nullopt);
        EXPECT_EQ(UserDefaults::string("address"), row.stored);
        EXPECT_EQ(AddressModel::current().absoluteString(), row.stored.value_or(AddressModel::standard().absoluteString()));
    } else {
        EXPECT_EQ(model.problem(), refusal);
        EXPECT_EQ(UserDefaults::string("address"), "https://before.example/");
        EXPECT_EQ(AddressModel::current().absoluteString(), "https://before.example/");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Saving,
    ::testing::Values(SaveCase { "EmptyRemovesTheEntry", "", std::nullopt, true },
        SaveCase { "SpacesAndLineBreaksRemoveTheEntry", "  \n\t\r\n ", std::nullopt, true },
        SaveCase { "UnicodeSpacesAndSeparatorsRemoveTheEntry", "\u00A0\u2003\u3000\u0085\u2028\u2029\v\f", std::nullopt, true },
        SaveCase { "SchemeAndPathAdded", "server.example", "https://server.example/", true },
        SaveCase { "SchemeLowerCasedPathQueryAndFragmentDropped", "HTTP://server.example/app?x=1#top", "http://server.example/", true },
        SaveCase { "PortStays", "server.example:8080/path", "https://server.example:8080/", true },
        SaveCase { "UserInfoAndPortStay", "https://ann:secret@server.example:8443/x", "https://ann:secret@server.example:8443/", true },
        SaveCase { "MixedCaseHttps", "HtTpS://Server.Example", "https://Server.Example/", true },
        SaveCase { "IPv6Literal", "http://[::1]:9000/app", "http://[::1]:9000/", true },
        SaveCase { "SurroundingSpacesIgnored", "  server.example", "https://server.example/", true },
        SaveCase { "SurroundingLineBreaksAndUnicodeSpacesIgnored", "\u3000server.example\u2028\r\n", "https://server.example/", true },
        SaveCase { "TheDefaultIsStoredLikeAnyOther", "https://" + defaultHost + "/", "https://" + defaultHost + "/", true },
        SaveCase { "OtherSchemeRefused", "ftp://server.example", std::nullopt, false },
        SaveCase { "FileSchemeRefused", "file:///etc/passwd", std::nullopt, false },
        SaveCase { "SchemeAloneRefused", "https://", std::nullopt, false },
        SaveCase { "UserInfoWithoutHostRefused", "https://ann@", std::nullopt, false },
        SaveCase { "SpaceInsideTheHostRefused", "server example.com", std::nullopt, false },
        SaveCase { "SpaceInsideTheHostWithSchemeRefused", "https://server .example/", std::nullopt, false },
        SaveCase { "InnerLineBreakRefused", "server\n.example", std::nullopt, false },
        SaveCase { "SeparatorElsewhereMakesNoScheme", "server.example/?next=http://x", std::nullopt, false },
        SaveCase { "NonAsciiRefused", "h\u00E9llo.example", std::nullopt, false },
        SaveCase { "PortAboveTheRangeRefused", "https://server.example:99999/", std::nullopt, false },
        SaveCase { "PortJustAboveTheRangeRefused", "server.example:65536", std::nullopt, false },
        SaveCase { "PortZeroRefused", "https://server.example:0/", std::nullopt, false },
        SaveCase { "PortZerosRefused", "https://server.example:0000/", std::nullopt, false },
        SaveCase { "PortBeyondAnyNumberRefused", "https://server.example:99999999999999999999999/", std::nullopt, false },
        // Port 1 is in the range, but the engine blocks it (see the test of
        // blocked ports below); 2 is the lowest it loads from.
        SaveCase { "LowestPortStays", "https://server.example:2/", "https://server.example:2/", true },
        SaveCase { "HighestPortStays", "https://server.example:65535/", "https://server.example:65535/", true },
        SaveCase { "PortWithLeadingZerosStaysAsTyped", "https://server.example:08443/", "https://server.example:08443/", true },
        SaveCase { "EmptyPortStaysAsTyped", "https://server.example:/", "https://server.example:/", true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddressModelTest, ARefusedSaveKeepsTheEntryAndALaterGoodSaveClearsTheProblem)
{
    AddressModel model;
    model.setAddress("server.example");
    ASSERT_TRUE(model.save());
    model.setAddress("ftp://elsewhere.example");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), refusal);
    EXPECT_EQ(AddressModel::current().absoluteString(), "https://server.example/");

    // Editing does not clear the problem; only a successful save does.
    model.setAddress("other.example");
    EXPECT_EQ(model.problem(), refusal);
    EXPECT_TRUE(model.save());
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(AddressModel::current().absoluteString(), "https://other.example/");
}

TEST_F(AddressModelTest, EveryWriteIsAnnouncedOnceItIsStored)
{
    AddressModel model;
    std::string seenAddress;
    std::string seenHosts;
    std::optional<std::string> seenProblem = "unset";
    int announcements = 0;
    model.observe([&] {
        ++announcements;
        seenAddress = model.address();
        seenHosts = model.signInHosts();
        seenProblem = model.problem();
    });
    model.setAddress("typed.example");
    EXPECT_EQ(seenAddress, "typed.example");
    model.setSignInHosts("login.example.com");
    EXPECT_EQ(seenHosts, "login.example.com");
    model.setProblem("a problem");
    EXPECT_EQ(seenProblem, "a problem");
    EXPECT_EQ(announcements, 3);
}

struct SignInCase {
    const char* label;
    std::string typed;
    // The origins read, or absent when the text is refused.
    std::optional<std::vector<std::string>> hosts;
    // How the form shows them afterwards.
    std::string shown;
};

TEST_F(AddressModelTest, SignInHostsAreHttpsOriginsReadLikeTheAddress)
{
    using Hosts = std::vector<std::string>;
    for (const SignInCase& row : std::initializer_list<SignInCase> {
             { "Empty", "", Hosts {}, "" },
             { "OnlySeparators", " ,\n\t, ", Hosts {}, "" },
             { "BareNameIsHttps", "login.example.com", Hosts { "https://login.example.com/" }, "login.example.com" },
             { "PathQueryAndUserGo", "https://ann@Login.Example.com:8443/oauth?x=1#y", Hosts { "https://login.example.com:8443/" },
                 "login.example.com:8443" },
             { "SeveralAnySeparatorDuplicatesOnce", "login.example.com, idp.example\nlogin.example.com  sso.example:444",
                 Hosts { "https://login.example.com/", "https://idp.example/", "https://sso.example:444/" },
                 "login.example.com, idp.example, sso.example:444" },
             { "IPv6Literal", "https://[::1]:9443/", Hosts { "https://[::1]:9443/" }, "[::1]:9443" },
             { "HttpRefused", "http://login.example.com", std::nullopt, "" },
             { "OneBadRefusesAll", "login.example.com, ftp://files.example", std::nullopt, "" },
             { "NoHostRefused", "https://", std::nullopt, "" },
             { "NonAsciiRefused", "h\u00E9llo.example", std::nullopt, "" },
             // The address's own port rule: a port no server can listen on never matches a page.
             { "PortTooLargeRefused", "login.example:99999", std::nullopt, "" },
             { "PortZeroRefused", "https://login.example:0/", std::nullopt, "" },
             { "HighestPort", "login.example:65535", Hosts { "https://login.example:65535/" }, "login.example:65535" },
         }) {
        const auto parsed = AddressModel::parseSignInHosts(row.typed);
        ASSERT_EQ(parsed.ok(), row.hosts.has_value()) << row.label;
        if (!parsed) {
            EXPECT_NE(parsed.error().description.find("https"), std::string::npos) << row.label;
            continue;
        }
        Hosts hosts;
        for (const auto& host : parsed.value())
            hosts.push_back(host.absoluteString());
        EXPECT_EQ(hosts, *row.hosts) << row.label;
        EXPECT_EQ(AddressModel::formatSignInHosts(parsed.value()), row.shown) << row.label;
    }
}

TEST_F(AddressModelTest, APortTheEngineBlocksIsRefusedWithTheCoversReason)
{
    UserDefaults::setString("address", "https://before.example/");
    AddressModel model;
    for (const char* typed : { "books.example:6000", "http://books.example:1/", "https://books.example:10080/app" }) {
        model.setAddress(typed);
        EXPECT_FALSE(model.save()) << typed;
        EXPECT_EQ(model.problem(), "books.example cannot be reached: the port is not allowed") << typed;
        EXPECT_EQ(AddressModel::current().absoluteString(), "https://before.example/") << typed;
    }
    model.setAddress("books.example:6001");
    EXPECT_TRUE(model.save()) << "a port beside one is another port";

    // Sign-in hosts follow the address's rule here too.
    model.setSignInHosts("login.example.com:6667");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), "login.example.com cannot be reached: the port is not allowed");
}

TEST_F(AddressModelTest, SignInHostsAreStoredBesideTheAddressAndOnlyWithIt)
{
    EXPECT_TRUE(AddressModel::currentSignInHosts().empty()) << "none by default";
    AddressModel model;
    EXPECT_EQ(model.signInHosts(), "");
    model.setAddress("books.example");
    model.setSignInHosts("login.example.com,  idp.example:8443");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(UserDefaults::string("signInHosts"), "https://login.example.com/ https://idp.example:8443/");
    ASSERT_EQ(AddressModel::currentSignInHosts().size(), 2u);
    EXPECT_EQ(AddressModel().signInHosts(), "login.example.com, idp.example:8443") << "a new form shows the list in force";

    // A refused list stores nothing, not even a good address.
    model.setAddress("other.example");
    model.setSignInHosts("http://plain.example");
    EXPECT_FALSE(model.save());
    ASSERT_TRUE(model.problem());
    EXPECT_NE(model.problem()->find("http://plain.example"), std::string::npos);
    EXPECT_EQ(AddressModel::current().absoluteString(), "https://books.example/");
    EXPECT_EQ(AddressModel::currentSignInHosts().size(), 2u);
    // And a refused address stores no list.
    model.setAddress("ftp://elsewhere.example");
    model.setSignInHosts("new.example");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), refusal);
    EXPECT_EQ(AddressModel::currentSignInHosts().size(), 2u);

    // Emptied, the entry goes; an entry edited by hand into nonsense counts for nothing.
    model.setAddress("books.example");
    model.setSignInHosts("");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(UserDefaults::string("signInHosts"), std::nullopt);
    UserDefaults::setString("signInHosts", "https://good.example/ http://bad.example/");
    EXPECT_TRUE(AddressModel::currentSignInHosts().empty());
    UserDefaults::setString("signInHosts", "https://good.example/ https://typo.example:99999/");
    EXPECT_TRUE(AddressModel::currentSignInHosts().empty()) << "a stored port out of range counts for nothing either";
}

// An administrator's defaults.ini in the system's configuration folders gives
// the address and the sign-in hosts to users who have none of their own; the
// form shows them and a user's save overrides them.
TEST_F(AddressModelTest, TheAdministratorsDefaultsStandInUntilTheUserSavesTheirOwn)
{
    corvala::testing::TemporaryFolder system;
    corvala::testing::ScopedEnvironment environment;
    const std::string folders = (system.path() / "first").string() + ":" + (system.path() / "second").string();
    environment.set("XDG_CONFIG_DIRS", folders.c_str());
    // GLib reads the variable once; the test runs in its own process (ctest).
    if (std::string(g_get_system_config_dirs()[0]) != (system.path() / "first").string())
        GTEST_SKIP() << "system configuration folders already read in this process";
    const std::string administrators
        = "[Corvala]\naddress=https://records.business.example/\nsignInHosts=https://login.business.example/\n";
    corvala::testing::writeFile(system.path() / "first/Corvala/defaults.ini", administrators);
    corvala::testing::writeFile(system.path() / "second/Corvala/defaults.ini", "[Corvala]\naddress=https://second.example/\n");

    EXPECT_EQ(AddressModel::current().absoluteString(), "https://records.business.example/");
    ASSERT_EQ(AddressModel::currentSignInHosts().size(), 1u);
    AddressModel model;
    EXPECT_EQ(model.address(), "https://records.business.example/");
    EXPECT_EQ(model.signInHosts(), "login.business.example");

    // The user's own address and an empty list of sign-in hosts win.
    model.setAddress("mine.example");
    model.setSignInHosts("");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(AddressModel::current().absoluteString(), "https://mine.example/");
    EXPECT_TRUE(AddressModel::currentSignInHosts().empty());
    EXPECT_EQ(AddressModel().signInHosts(), "");
    EXPECT_EQ(corvala::testing::readFile(system.path() / "first/Corvala/defaults.ini"), administrators) << "only ever read";

    // A cleared address is the default again: the administrator's.
    model.setAddress("");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(AddressModel::current().absoluteString(), "https://records.business.example/");
    EXPECT_TRUE(AddressModel::currentSignInHosts().empty());
}

} // namespace
