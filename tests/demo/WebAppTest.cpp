/*
 * Starts a real launcher on a temporary data folder and talks HTTP to the web application it
 * serves, checking statuses, headers, pages and the files left on disk. Each test calls start()
 * first, which writes the settings, waits for the ready line and keeps the path it opens. A
 * Browser must visit that path before /setup gives it the form; createAccount() does both and
 * leaves the browser signed in. Forms need the token of a page fetched by the same browser.
 * Redirects are not followed, so a 303 and its location can be checked. Raw requests cover what a
 * browser would not send.
 */
#include "tests/demo/DemoSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>

using namespace corvala::testing;
using namespace corvala::testing::demo;
using namespace std::chrono_literals;

namespace {

// The web application served by a real launcher on a port of its own.
class WebApp : public ::testing::Test {
protected:
    // Extra settings are whole lines, each with its line break, placed after PORT. The file must
    // be written before the launcher is made, as the launcher reads it at its start. The ASSERT
    // macros need a function that returns void, so this and the two helpers below hand results on
    // through members or the browser.
    void start(const std::string& extraSettings = "")
    {
        data = folder.path() / "data";
        port = freePort();
        writeSettings(data, "PORT=" + std::to_string(port) + "\n" + extraSettings);
        launcher = std::make_unique<Launcher>(data);
        auto ready = launcher->waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher->errorLog();
        opened = pathOf(ready["open"].get<std::string>());
    }

    // Opens the ready line's address as Corvala's window does, which hands
    // the browser this run's first-run key.
    void openAsCorvala(Browser& browser)
    {
        auto first = browser.get(opened);
        ASSERT_EQ(first.status, 303u) << first.body;
        ASSERT_EQ(first.header("location"), "/setup");
    }

    // Creates the account through the first-run page; leaves it signed in.
    void createAccount(Browser& browser)
    {
        // The first-run page shows its form only to a browser that has the key, so the visit comes
        // first. It may be repeated while no account exists.
        openAsCorvala(browser);
        auto page = browser.get("/setup");
        auto created = browser.post("/setup",
            { { "csrf", Browser::csrf(page.body) }, { "name", "ada" }, { "password", "correct horse" }, { "repeat", "correct horse" } });
        ASSERT_EQ(created.status, 303u) << created.body;
        ASSERT_EQ(created.header("location"), "/");
    }

    // Fetches the page anew at each call, so the browser must already be allowed to see it; signed
    // out, "/" only redirects and holds no token.
    std::string token(Browser& browser, const std::string& path = "/") { return Browser::csrf(browser.get(path).body); }

    // Members are destroyed in reverse order, so the launcher goes before the folder it works in.
    // Keep folder declared above launcher.
    TemporaryFolder folder;
    std::filesystem::path data;
    int port = 0;
    std::unique_ptr<Launcher> launcher;
    // The path of the ready line's "open" address.
    std::string opened;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The first Set-Cookie header that gives the session a value. Headers that clear the cookie are
// passed over: PHP writes "deleted" as the value when it removes one. Without a match the result
// is empty, and the callers' checks for attributes fail.
std::string sessionCookieHeader(const Response& response)
{
    for (const auto& header : response.all("set-cookie")) {
        if (header.starts_with("corvala_session=") && !header.starts_with("corvala_session=;")
            && !header.starts_with("corvala_session=deleted"))
            return header;
    }
    return {};
}

// Counts records by their edit links, in page order, so the result serves both as the number of
// records and as the way to address one by its place.
std::vector<std::string> recordIds(const std::string& page)
{
    std::vector<std::string> ids;
    static const std::regex edit(R"(/records/(\d+)/edit)");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), edit); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1].str());
    return ids;
}

} // namespace

// Goes through one workspace's life in order: no account, refused forms, the account, sign-out,
// then sign-in with and without keeping the session. Each stage relies on the state the one before
// left.
TEST_F(WebApp, FirstRunCreatesTheOnlyAccountAndSignInGuardsEveryPage)
{
    start();
    Browser browser(port);
    // Even the sign-in page leads to /setup here, because there is no account yet to sign in to.
    for (const char* path : { "/", "/files", "/export.csv", "/ai", "/login" }) {
        auto response = browser.get(path);
        EXPECT_EQ(response.status, 303u) << path;
        EXPECT_EQ(response.header("location"), "/setup") << path;
    }
    openAsCorvala(browser);
    auto setup = browser.get("/setup");
    ASSERT_EQ(setup.status, 200u);
    EXPECT_TRUE(contains(setup.header("content-security-policy"), "script-src 'self'"));
    // A form without its token gets 400 before its content counts; the next one has the token and
    // fails on its content, which gives 422.
    EXPECT_EQ(browser.post("/setup", { { "name", "ada" }, { "password", "correct horse" }, { "repeat", "correct horse" } }).status, 400u)
        << "a form without its token is refused";
    EXPECT_EQ(
        browser.post("/setup", { { "csrf", Browser::csrf(setup.body) }, { "name", "ada" }, { "password", "short" }, { "repeat", "short" } })
            .status,
        422u);
    EXPECT_EQ(browser.get("/").header("location"), "/setup") << "no account was made by the refused forms";

    // Taken before the account is made, to show that an id known before sign-in is not the one
    // that is signed in afterwards.
    auto before = browser.cookie("corvala_session");
    createAccount(browser);
    EXPECT_NE(browser.cookie("corvala_session"), before) << "a new session id at sign-in";
    auto home = browser.get("/");
    ASSERT_EQ(home.status, 200u);
    EXPECT_TRUE(contains(home.body, "ada"));
    EXPECT_EQ(browser.get("/setup").header("location"), "/login") << "the first-run page is gone once the account exists";

    // The token is fetched from the home page while the browser is still signed in; the argument
    // is evaluated before the post is sent.
    EXPECT_EQ(browser.post("/logout", { { "csrf", token(browser) } }).header("location"), "/login");
    EXPECT_EQ(browser.get("/").header("location"), "/login");

    auto login = browser.get("/login");
    ASSERT_EQ(login.status, 200u);
    EXPECT_TRUE(contains(login.body, "<form method=\"post\" action=\"/login\""));
    EXPECT_TRUE(contains(login.body, "type=\"checkbox\" name=\"keep\""));
    auto wrong = browser.post("/login", { { "csrf", Browser::csrf(login.body) }, { "name", "ada" }, { "password", "wrong horse" } });
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_TRUE(contains(wrong.body, "The name or the password is not right."));
    // The right password does not make up for the missing token: 400, not 303.
    EXPECT_EQ(browser.post("/login", { { "name", "ada" }, { "password", "correct horse" } }).status, 400u);

    struct Case {
        bool keep;
    };
    // Each round uses a browser of its own, so that no cookie of the other round or of the
    // signed-out browser plays a part.
    for (Case sample : { Case { true }, Case { false } }) {
        Browser fresh(port);
        auto page = fresh.get("/login");
        auto anonymous = fresh.cookie("corvala_session");
        std::map<std::string, std::string> fields { { "csrf", Browser::csrf(page.body) }, { "name", "ada" },
            { "password", "correct horse" } };
        // An unticked checkbox is not sent at all by a browser, so the field is left out instead
        // of being set to an empty value.
        if (sample.keep)
            fields["keep"] = "1";
        auto signedIn = fresh.post("/login", fields);
        ASSERT_EQ(signedIn.status, 303u) << signedIn.body;
        EXPECT_EQ(signedIn.header("location"), "/");
        auto cookie = sessionCookieHeader(signedIn);
        EXPECT_TRUE(contains(cookie, "HttpOnly")) << cookie;
        EXPECT_TRUE(contains(cookie, "SameSite=Lax")) << cookie;
        EXPECT_EQ(contains(cookie, "expires="), sample.keep) << "only a kept session outlives the browser: " << cookie;
        EXPECT_NE(fresh.cookie("corvala_session"), anonymous);
        EXPECT_EQ(fresh.get("/").status, 200u);
        // No API key was given to start(), so the page must say so; one round is enough to see it.
        if (!sample.keep) {
            auto ai = fresh.get("/ai");
            EXPECT_TRUE(contains(ai.body, "AI is not configured."));
        }
    }
}

// Until an account exists, whoever makes it owns the workspace. Each run
// makes a key and opens the first-run page with it in Corvala's window;
// only a request with that key gets the page or makes the account: not one
// without it, not one with an earlier run's key. The key reaches no log.
TEST_F(WebApp, FirstRunAnswersOnlyTheKeyOfThisRun)
{
    start();
    auto earlier = opened;
    ASSERT_TRUE(std::regex_match(earlier, std::regex("/setup\\?key=[0-9a-f]{64}"))) << earlier;
    // The old launcher must be gone before the new one is built, since both use the same data
    // folder and port. Assigning alone would build the new one first.
    launcher.reset();
    launcher = std::make_unique<Launcher>(data);
    auto ready = launcher->waitForOutcome();
    ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher->errorLog();
    opened = pathOf(ready["open"].get<std::string>());
    ASSERT_NE(opened, earlier) << "every run makes a key of its own";
    // Everything after the first equals sign: "/setup?key=ab" gives "ab". This holds only while
    // the key is the sole part of the query.
    auto key = [](const std::string& path) { return path.substr(path.find('=') + 1); };

    const std::map<std::string, std::string> account { { "csrf", "guessed" }, { "name", "mallory" }, { "password", "correct horse" },
        { "repeat", "correct horse" } };
    struct Case {
        const char* name;
        std::optional<std::string> visitFirst;
    };
    // The made-up key has the length and digits of a real one, so it can be refused only for its
    // value and not for its form.
    for (const Case& sample : { Case { "without a key", std::nullopt }, Case { "with an earlier run's key", earlier },
             Case { "with a made-up key", std::string("/setup?key=") + std::string(64, 'a') } }) {
        SCOPED_TRACE(sample.name);
        Browser other(port);
        if (sample.visitFirst) {
            auto visit = other.get(*sample.visitFirst);
            EXPECT_EQ(visit.status, 303u);
            EXPECT_EQ(other.cookie("corvala_setup"), "") << "a wrong key becomes no cookie";
        }
        auto page = other.get("/setup");
        EXPECT_EQ(page.status, 403u);
        EXPECT_TRUE(contains(page.body, "This workspace is being set up in Corvala&apos;s own window.")) << page.body;
        EXPECT_FALSE(contains(page.body, "name=\"csrf\""));
        // Success would be a 303 to "/", so any other status counts as a refusal here; the check
        // after the loops confirms that no account came of it.
        EXPECT_NE(other.post("/setup", account).status, 303u);
    }
    // Sets the cookie directly, past the step that turns a key in the address into a cookie. The
    // empty value shows that a cookie without content does not pass for a key.
    for (const std::string& cookie : { key(earlier), std::string(64, 'a'), std::string() }) {
        auto sent = rawRequest("127.0.0.1", port,
            "GET /setup HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: corvala_setup=" + cookie + "\r\n\r\n");
        EXPECT_EQ(statusOf(sent), 403u) << "the key " << cookie;
    }
    // Where "/" leads tells whether an account exists: /setup before, /login after. The same
    // question is asked again below, once the account is made.
    EXPECT_EQ(Browser(port).get("/").header("location"), "/setup") << "no account was made";

    Browser window(port);
    auto first = window.get(opened);
    ASSERT_EQ(first.status, 303u);
    EXPECT_EQ(first.header("location"), "/setup") << "the key leaves the address at once";
    auto cookie = first.header("set-cookie");
    // The semicolon belongs to the check: it makes the cookie's value the key and nothing more.
    EXPECT_TRUE(cookie.starts_with("corvala_setup=" + key(opened) + ";")) << cookie;
    EXPECT_TRUE(contains(cookie, "HttpOnly")) << cookie;
    EXPECT_TRUE(contains(cookie, "SameSite=Strict")) << cookie;
    EXPECT_EQ(window.get(opened + "&popup=1").header("location"), "/setup?popup=1") << "the rest of the query stays";
    auto page = window.get("/setup");
    ASSERT_EQ(page.status, 200u);
    auto created = window.post("/setup",
        { { "csrf", Browser::csrf(page.body) }, { "name", "ada" }, { "password", "correct horse" }, { "repeat", "correct horse" } });
    EXPECT_EQ(created.status, 303u) << created.body;
    EXPECT_EQ(created.header("location"), "/");
    EXPECT_EQ(Browser(port).get("/").header("location"), "/login") << "the account exists";

    // Ends the run before its logs are read, so that lines written while it stops are searched
    // too.
    launcher.reset();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "logs")) {
        auto text = readFile(entry.path());
        EXPECT_EQ(text.find(key(opened)), std::string::npos) << entry.path();
        EXPECT_EQ(text.find(key(earlier)), std::string::npos) << entry.path();
    }
}

// Texts that mean something to SQL, HTML or a spreadsheet must come back as plain text, each
// escaped for the place it is shown in. The steps build on the same four records.
TEST_F(WebApp, RecordsAreAddedEditedDeletedAndExportedLiterally)
{
    start();
    Browser browser(port);
    createAccount(browser);
    const std::string injection = "x'); DROP TABLE record; --";
    const std::string markup = "<script>alert(1)</script>";
    for (const std::string& title : { std::string("First"), injection, markup, std::string("=1+2") }) {
        auto added = browser.post("/records", { { "csrf", token(browser) }, { "title", title }, { "details", "about " + title } });
        EXPECT_EQ(added.status, 303u) << title;
    }
    auto list = browser.get("/");
    ASSERT_EQ(list.status, 200u);
    EXPECT_TRUE(contains(list.body, "x&apos;); DROP TABLE record; --")) << "the attempt is stored as text";
    // Both checks are needed: the raw markup must be missing, and its escaped form present, or a
    // record that was dropped would pass as well.
    EXPECT_FALSE(contains(list.body, markup));
    EXPECT_TRUE(contains(list.body, "&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(contains(list.body, "4 records"));
    // The page carries the attribute and app.js, checked further down, the window.print() call; no
    // script is run here.
    EXPECT_TRUE(contains(list.body, "data-print"));
    auto ids = recordIds(list.body);
    ASSERT_EQ(ids.size(), 4u);

    auto export_ = browser.get("/export.csv");
    ASSERT_EQ(export_.status, 200u);
    EXPECT_TRUE(export_.header("content-disposition").starts_with("attachment; filename=\"records-"))
        << export_.header("content-disposition");
    EXPECT_TRUE(contains(export_.header("content-type"), "text/csv"));
    EXPECT_TRUE(contains(export_.body, "\"x'); DROP TABLE record; --\""));
    // The apostrophe put before the equals sign makes a spreadsheet take =1+2 as text instead of
    // working it out.
    EXPECT_TRUE(contains(export_.body, "\"'=1+2\"")) << "a formula is exported as text";

    // The newest record comes first: ids[0] is "=1+2".
    auto edit = browser.get("/records/" + ids[0] + "/edit");
    ASSERT_EQ(edit.status, 200u);
    EXPECT_TRUE(contains(edit.body, "value=\"=1+2\""));
    EXPECT_EQ(
        browser.post("/records/" + ids[0], { { "csrf", Browser::csrf(edit.body) }, { "title", "Renamed" }, { "details", "two\nlines" } })
            .status,
        303u);
    list = browser.get("/");
    EXPECT_TRUE(contains(list.body, "Renamed"));
    // The line break stays after the tag, as PHP's nl2br() leaves it, so the expected text has
    // both.
    EXPECT_TRUE(contains(list.body, "two<br />\nlines"));
    // A title of spaces alone counts as empty and is refused with 422, though the token is right.
    EXPECT_EQ(browser.post("/records/" + ids[0], { { "csrf", token(browser) }, { "title", "  " } }).status, 422u);

    EXPECT_EQ(browser.post("/records/" + ids[1] + "/delete", {}).status, 400u) << "no deletion without the token";
    EXPECT_EQ(recordIds(browser.get("/").body).size(), 4u);
    // The ids were read newest first from First, the SQL text, the markup and =1+2, so ids[1] is
    // the markup record. That is why the escaped script tag must be gone from the list afterwards.
    EXPECT_EQ(browser.post("/records/" + ids[1] + "/delete", { { "csrf", token(browser) } }).status, 303u);
    list = browser.get("/");
    EXPECT_EQ(recordIds(list.body).size(), 3u);
    EXPECT_FALSE(contains(list.body, "&lt;script&gt;"));
    EXPECT_EQ(browser.get("/records/" + ids[1] + "/edit").status, 404u);

    auto desktop = browser.get("/desktop");
    EXPECT_TRUE(contains(desktop.body, "href=\"/about\" target=\"_blank\""));
    EXPECT_TRUE(contains(desktop.body, "href=\"https://example.org/\""));
    for (const char* dialog : { "alert", "confirm", "prompt" })
        EXPECT_TRUE(contains(desktop.body, std::string("data-dialog=\"") + dialog + "\"")) << dialog;
    auto script = browser.get("/assets/app.js");
    EXPECT_EQ(script.status, 200u);
    EXPECT_TRUE(contains(script.body, "window.print()"));
    EXPECT_EQ(browser.get("/about").status, 200u);
    EXPECT_EQ(browser.get("/no/such/page").status, 404u);
}

// The name a visitor gives is only shown and offered for download; on disk the file has a name of
// 32 hexadecimal digits, so no part of the given name can choose a path.
TEST_F(WebApp, UploadsAreSizeLimitedAndKeptUnderASafeName)
{
    start();
    Browser browser(port);
    createAccount(browser);
    // The folders in front are dropped and the angle brackets become underscores: "../../evil
    // <name>.txt" is listed as "evil _name_.txt".
    auto uploaded = browser.upload("/files", { { "csrf", token(browser, "/files") } }, "../../evil <name>.txt", "hello");
    EXPECT_EQ(uploaded.status, 303u);
    auto page = browser.get("/files");
    EXPECT_TRUE(contains(page.body, "evil _name_.txt")) << page.body;
    std::vector<std::filesystem::path> stored;
    for (const auto& entry : std::filesystem::directory_iterator(data / "uploads"))
        stored.push_back(entry.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(std::regex_match(stored[0].filename().string(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(readFile(stored[0]), "hello");

    std::smatch match;
    // The match points into page.body, so page must stay unchanged until match[0], the whole
    // download path, has been used.
    ASSERT_TRUE(std::regex_search(page.body, match, std::regex(R"(/files/(\d+)/download)")));
    auto download = browser.get(match[0].str());
    EXPECT_EQ(download.body, "hello");
    EXPECT_TRUE(download.header("content-disposition").starts_with("attachment; filename=\"evil _name_.txt\""))
        << download.header("content-disposition");

    // 10,485,761 bytes, one more than 10 MB. The application itself refuses this one: it redirects
    // as after a good upload and tells the reason on the next page.
    auto tooLarge = browser.upload("/files", { { "csrf", token(browser, "/files") } }, "big.bin", std::string(10 * 1024 * 1024 + 1, 'x'));
    EXPECT_EQ(tooLarge.status, 303u);
    EXPECT_TRUE(contains(browser.get("/files").body, "larger than 10 MB"));
    // The folder still holds just the first upload, so nothing of the refused file was kept.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data / "uploads"))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST_F(WebApp, AiPageTellsWhetherAKeyIsSetWithoutShowingIt)
{
    start("ANTHROPIC_API_KEY=sk-secret-value\nANTHROPIC_MODEL=model-x\n");
    Browser browser(port);
    createAccount(browser);
    auto ai = browser.get("/ai");
    ASSERT_EQ(ai.status, 200u);
    EXPECT_TRUE(contains(ai.body, "AI is configured."));
    EXPECT_TRUE(contains(ai.body, "model-x"));
    // The model's name may be shown, the key may not; looking for its exact text covers the whole
    // page, attributes included.
    EXPECT_FALSE(contains(ai.body, "sk-secret-value"));
}

namespace {

// Works out the expected name apart from the application: the host name up to its first dot, in
// lower case. "Desk-7.lan" gives "desk-7"; a name without a dot is kept whole.
std::string networkName()
{
    // Zeroed, and its last byte is withheld from gethostname(), so the text ends with a zero even
    // if a long name is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string name = host;
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// HTTP/1.0 allows a request without a Host line, while HTTP/1.1 demands one; so the case without a
// host is still a well-formed request.
std::string requestWithHost(const std::string& path, const std::optional<std::string>& host)
{
    return "GET " + path + " HTTP/1.0\r\n" + (host ? "Host: " + *host + "\r\n" : std::string()) + "\r\n";
}

} // namespace

// nginx answers only requests for this computer's own names, so that a page of another site whose name
// was made to resolve to 127.0.0.1 (DNS rebinding) reads nothing, not even
// the first-run page before the account exists.
TEST_F(WebApp, AnswersOnlyRequestsForThisComputersOwnNames)
{
    start();
    auto p = ":" + std::to_string(port);
    // The status is the one "/" gives: 303 stands for an accepted host, and the loop turns it into
    // what each path answers. A refused host gets 421 on every path.
    struct Case {
        std::optional<std::string> host;
        unsigned status;
    };
    const Case cases[] = {
        { "127.0.0.1" + p, 303 },
        { "localhost" + p, 303 },
        { "LocalHost" + p, 303 },
        { "[::1]" + p, 303 },
        { networkName() + p, 303 },
        { networkName() + ".local" + p, 303 },
        { "rebinding.example" + p, 421 },
        { "localhost.rebinding.example" + p, 421 },
        { "127.0.0.1", 421 },
        { "localhost:" + std::to_string(port + 1), 421 },
        { "127.0.0.1" + p + "@rebinding.example", 421 },
        { "192.0.2.7" + p, 421 },
        { std::nullopt, 421 },
    };
    for (const auto& sample : cases) {
        // The style sheet is among the paths to show that the rule covers plain files and not only
        // pages.
        for (const char* path : { "/", "/setup", "/assets/style.css" }) {
            auto status = statusOf(rawRequest("127.0.0.1", port, requestWithHost(path, sample.host)));
            // The pages send a new visitor to the first-run page, which
            // refuses a request without the run's key; the style sheet is served.
            auto expected = sample.status != 303 ? sample.status
                : std::string(path) == "/setup"  ? 403u
                : std::string(path) == "/"       ? 303u
                                                 : 200u;
            EXPECT_EQ(status, expected) << path << " with Host " << sample.host.value_or("(none)");
        }
    }
}

// With sharing on, other computers reach the server by its network name or
// its address, but the account is made only in Corvala's window, which
// alone has the run's key.
TEST_F(WebApp, SharedServerKeepsTheFirstRunToThisComputer)
{
    start("SHARE_ON_NETWORK=true\n");
    auto p = ":" + std::to_string(port);
    // The same Host gets 421 in the test above, where sharing is off. Names stay refused even when
    // shared, because a foreign name can be made to resolve to this computer.
    EXPECT_EQ(statusOf(rawRequest("127.0.0.1", port, requestWithHost("/about", "192.0.2.7" + p))), 200u)
        << "an address typed as digits names this computer when shared";
    EXPECT_EQ(statusOf(rawRequest("127.0.0.1", port, requestWithHost("/about", "rebinding.example" + p))), 421u);
    auto address = nonLoopbackAddress();
    if (!address)
        GTEST_SKIP() << "this computer has no address outside the loopback network";
    // The Host is a correct one here, so the 403 comes from the missing key and not from the host
    // rule.
    auto fromNetwork = rawRequest(*address, port, requestWithHost("/setup", *address + p));
    EXPECT_EQ(statusOf(fromNetwork), 403u) << fromNetwork;
    EXPECT_NE(fromNetwork.find("This workspace is being set up in Corvala&apos;s own window."), std::string::npos);
    EXPECT_EQ(statusOf(rawRequest(*address, port, requestWithHost("/about", *address + p))), 200u) << "the other pages answer the network";
    Browser browser(port);
    createAccount(browser);
}

// nginx refuses a body over the upload limit (413) and a foreign Host (421)
// before it reads the body, so that no page of any site can make the server
// hold a body of a gigabyte in memory; what was sent is never kept.
TEST_F(WebApp, BodiesOverTheLimitOrForAForeignHostAreRefusedWithoutBeingHeld)
{
    start();
    auto p = std::to_string(port);
    // 1,200,000,000 bytes, far above the memory bound checked below, so a process that held such a
    // body would be found out.
    const size_t gigabytes = 1200u * 1000 * 1000;
    struct Case {
        const char* name;
        std::string head;
        size_t body;
        bool chunked;
        unsigned status;
    };
    // A declared length can be refused from the head alone. A chunked body declares none, so it is
    // refused only once it has grown past the limit; its 64 MB equal the memory bound, so holding
    // it whole would show as well.
    const Case cases[] = {
        { "a declared length over the limit",
            "POST /files HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nContent-Length: " + std::to_string(gigabytes) + "\r\n\r\n", gigabytes,
            false, 413 },
        { "a chunked body that grows past it", "POST /files HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\nTransfer-Encoding: chunked\r\n\r\n",
            64u << 20, true, 413 },
        { "a foreign Host",
            "POST /files HTTP/1.1\r\nHost: rebinding.example:" + p + "\r\nContent-Length: " + std::to_string(gigabytes) + "\r\n\r\n",
            gigabytes, false, 421 },
        { "no Host at all", "POST /setup HTTP/1.0\r\nContent-Length: " + std::to_string(gigabytes) + "\r\n\r\n", gigabytes, false, 421 },
    };
    for (const auto& sample : cases) {
        auto response = requestWithBody(port, sample.head, sample.body, sample.chunked);
        EXPECT_EQ(statusOf(response), sample.status) << sample.name << ": " << response;
    }
    auto processes = webServerProcesses(data);
    // With no processes found the loop below would check nothing and pass.
    ASSERT_FALSE(processes.empty());
    // The peak is read after all the requests, so memory that was taken and given back in between
    // counts too.
    for (pid_t pid : processes)
        EXPECT_LT(peakMemory(pid), 64u << 20) << "process " << pid << " held " << peakMemory(pid) << " bytes";
    // With the error code a folder that does not exist gives an empty loop instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "tmp", ignored))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was left behind";
    Browser browser(port);
    createAccount(browser);
    auto page = browser.get("/files");
    EXPECT_EQ(page.status, 200u) << "the server still serves";
    // This 12 MB body is stopped with 413 before the application, while one byte over 10 MB, in
    // the upload test, still reached it and got a 303. Both must tell the visitor the same limit.
    auto refused = browser.upload("/files", { { "csrf", Browser::csrf(page.body) } }, "huge.bin", std::string(12u << 20, 'x'));
    EXPECT_EQ(refused.status, 413u);
    EXPECT_TRUE(contains(refused.body, "larger than 10 MB")) << refused.body;
}
