/*
 * Replays what a window sees while home loads and checks when a redirected address is adopted. A
 * load is opened with starting, begun by a plain navigation, extended by redirects, and ended by
 * the main frame's response, which returns the chain of addresses. Another navigation, a failure
 * or an unreadable redirect ends it with nothing to adopt, so the order of calls decides the
 * result.
 */
#include "core/browser/HomeLoad.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corvala;

namespace {

// Dereferences without a check, so the text must be an address that parses; the callers pass fixed
// ones.
URL url(const std::string& text)
{
    return *URL::parse(text);
}

// One step of what the window sees: a navigation (redirect or not), or a
// response of the main frame or another frame.
struct Step {
    enum Kind { Navigation, Redirect, MainResponse, FrameResponse, Failure } kind;
    // Left empty for Failure, which reads no address.
    const char* address = "";
    // For navigations: whether it is home's redirect; for responses: the
    // address to adopt, or "" for none.
    std::optional<std::string> expected = std::nullopt;
    bool redirectExpected = false;
};

struct Case {
    const char* label;
    const char* loaded;
    // Empty means that no home is set, so no load can count as home's.
    std::optional<const char*> home;
    std::vector<Step> steps;
};

const char* const home = "http://localhost:8143/";

TEST(HomeLoad, AdoptsOnlyWhereHomesOwnLoadWasRedirected)
{
    const std::vector<Case> cases {
        { "RedirectedHomeAdoptsTheFinalAddress", home, home,
            { { Step::Navigation, home }, { Step::Redirect, "http://127.0.0.1:8143/", std::nullopt, true },
                { Step::MainResponse, "http://127.0.0.1:8143/", "http://127.0.0.1:8143/" } } },
        { "ChainOfRedirectsAdoptsOnlyTheLast", home, home,
            { { Step::Navigation, home }, { Step::Redirect, "https://a.example/", std::nullopt, true },
                { Step::Redirect, "https://www.a.example/app/", std::nullopt, true },
                { Step::MainResponse, "https://www.a.example/app/", "https://www.a.example/app/" } } },
        { "HomeWithoutRedirectAdoptsNothing", home, home, { { Step::Navigation, home }, { Step::MainResponse, home } } },
        { "FrameResponsesDoNotEndTheLoad", home, home,
            { { Step::Navigation, home }, { Step::Redirect, "https://a.example/", std::nullopt, true },
                { Step::FrameResponse, "https://ads.example/" }, { Step::MainResponse, "https://a.example/", "https://a.example/" } } },
        { "AnotherAddressIsNoHomeLoad", "http://localhost:8143/page", home,
            { { Step::Navigation, "http://localhost:8143/page" }, { Step::Redirect, "https://a.example/", std::nullopt, false },
                { Step::MainResponse, "https://a.example/" } } },
        { "NoHomeAtAll", home, std::nullopt,
            { { Step::Navigation, home }, { Step::Redirect, "https://a.example/", std::nullopt, false },
                { Step::MainResponse, "https://a.example/" } } },
        { "ANewNavigationReplacesHomesLoad", home, home,
            { { Step::Navigation, home }, { Step::Navigation, "http://localhost:8143/clicked" },
                { Step::Redirect, "https://a.example/", std::nullopt, false }, { Step::MainResponse, "https://a.example/" } } },
        { "ARedirectBeforeHomesOwnNavigationIsNotHomes", home, home,
            { { Step::Redirect, "https://a.example/", std::nullopt, false }, { Step::Redirect, "https://b.example/", std::nullopt, false },
                { Step::MainResponse, "https://b.example/" } } },
        { "AFailureEndsIt", home, home,
            { { Step::Navigation, home }, { Step::Redirect, "https://a.example/", std::nullopt, true }, { Step::Failure },
                { Step::MainResponse, "https://a.example/" } } },
        { "TheLoadIsOverAfterItsResponse", home, home,
            { { Step::Navigation, home }, { Step::Redirect, "https://a.example/", std::nullopt, true },
                { Step::MainResponse, "https://a.example/", "https://a.example/" },
                { Step::Redirect, "https://b.example/", std::nullopt, false }, { Step::MainResponse, "https://b.example/" } } },
    };
    for (const Case& c : cases) {
        HomeLoad load;
        load.starting(url(c.loaded), c.home ? std::optional<URL>(url(*c.home)) : std::nullopt);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const std::string where = std::string(c.label) + " step " + std::to_string(i);
            switch (step.kind) {
            case Step::Navigation:
                // A plain navigation is not reported as a redirect, not even home's own.
                EXPECT_FALSE(load.navigation(url(step.address), false)) << where;
                break;
            case Step::Redirect:
                EXPECT_EQ(load.navigation(url(step.address), true), step.redirectExpected) << where;
                break;
            case Step::MainResponse:
            case Step::FrameResponse: {
                // Gives the whole chain or nothing. A frame's response passes false and must leave
                // the load open, so that the main response after it can still adopt.
                const auto adopted = load.response(url(step.address), step.kind == Step::MainResponse);
                // The last entry of the chain is the address to adopt, so the row compares that
                // one alone.
                EXPECT_EQ(adopted ? std::optional<std::string>(adopted->back().absoluteString()) : std::nullopt, step.expected) << where;
                break;
            }
            case Step::Failure:
                load.ended();
                break;
            }
        }
        // By now each row has had its main response, after which no load of home may remain open.
        EXPECT_FALSE(load.isLoadingHome()) << c.label;
    }
}

TEST(HomeLoad, EachLoadOfHomeStartsAfresh)
{
    HomeLoad load;
    const URL start = url(home);
    // The second round shows that the chain begins anew: entries left from the first would make it
    // longer than two.
    for (int round = 0; round < 2; ++round) {
        load.starting(start, start);
        EXPECT_TRUE(load.isLoadingHome());
        EXPECT_FALSE(load.navigation(start, false));
        EXPECT_TRUE(load.navigation(url("http://127.0.0.1:8143/"), true));
        EXPECT_EQ(load.response(url("http://127.0.0.1:8143/"), true), (std::vector<URL> { start, url("http://127.0.0.1:8143/") })) << round;
    }
    // Asked to load something else, the window forgets home's load.
    load.starting(start, start);
    // Home is still passed here, but the loaded address differs from it, which is enough to end
    // the earlier load.
    load.starting(url("http://localhost:8143/other"), start);
    EXPECT_FALSE(load.isLoadingHome());
}

TEST(HomeLoad, ItsChainRunsFromHomeThroughEachRedirect)
{
    HomeLoad load;
    const URL start = url(home);
    load.starting(start, start);
    // The chain holds home from the start, before a navigation arrives.
    EXPECT_EQ(load.chain(), std::vector<URL> { start });
    // The host in capitals still matches home and adds no entry, as the chain below shows.
    EXPECT_FALSE(load.navigation(url("http://LOCALHOST:8143/"), false)) << "home's own navigation, as the engine spells it";
    EXPECT_TRUE(load.navigation(url("https://books.example/"), true));
    EXPECT_TRUE(load.navigation(url("https://www.books.example/app/"), true));
    EXPECT_EQ(load.chain(), (std::vector<URL> { start, url("https://books.example/"), url("https://www.books.example/app/") }));
    // The response's address ends the chain when the engine spells it otherwise.
    EXPECT_EQ(load.response(url("https://www.books.example/app/?from=home"), true),
        (std::vector<URL> { start, url("https://books.example/"), url("https://www.books.example/app/"),
            url("https://www.books.example/app/?from=home") }));

    // A redirect whose address cannot be read ends home's load.
    load.starting(start, start);
    EXPECT_FALSE(load.navigation(start, false));
    // Without an address the chain cannot be continued, so the load closes and the response after
    // it adopts nothing.
    EXPECT_FALSE(load.navigation(std::nullopt, true));
    EXPECT_FALSE(load.isLoadingHome());
    EXPECT_EQ(load.response(url("https://a.example/"), true), std::nullopt);
}

} // namespace
