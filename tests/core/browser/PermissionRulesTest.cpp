#include "core/browser/PermissionRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace corvala;

namespace {

using Kinds = std::vector<PermissionKind>;
constexpr auto Ask = PermissionHandling::Ask;
constexpr auto Allow = PermissionHandling::Allow;
constexpr auto Deny = PermissionHandling::Deny;

PermissionRequestFacts media(bool audio, bool video, bool display = false)
{
    return { PermissionRequestType::UserMedia, audio, video, display };
}

PermissionRequestFacts of(PermissionRequestType type)
{
    return { type, false, false, false };
}

TEST(PermissionRules, DecidesEachRequestByWhosePageAndWhatIsRemembered)
{
    using D = PermissionDecision;
    using M = std::map<PermissionKind, D>;
    struct Row {
        PermissionRequestFacts request;
        PageRole role;
        M remembered;
        PermissionVerdict verdict;
    };
    const auto notifications = of(PermissionRequestType::Notifications);
    for (const Row& row :
        std::initializer_list<Row> {
            // An own page is asked what nothing decides yet.
            { notifications, PageRole::Own, {}, { Ask, { PermissionKind::Notifications } } },
            { of(PermissionRequestType::Geolocation), PageRole::Own, {}, { Ask, { PermissionKind::Location } } },
            { of(PermissionRequestType::ClipboardRead), PageRole::Own, {}, { Ask, { PermissionKind::ClipboardRead } } },
            { media(true, true), PageRole::Own, {}, { Ask, { PermissionKind::Camera, PermissionKind::Microphone } } },
            { media(false, true), PageRole::Own, {}, { Ask, { PermissionKind::Camera } } },
            { media(true, false), PageRole::Own, {}, { Ask, { PermissionKind::Microphone } } },
            { media(true, false, true), PageRole::Own, {}, { Ask, { PermissionKind::Screen } } },
            { media(false, false), PageRole::Own, {}, { Deny, {} } },
            // A remembered answer answers at once; a block of either half blocks both.
            { notifications, PageRole::Own, { { PermissionKind::Notifications, D::Allow } }, { Allow, { PermissionKind::Notifications } } },
            { notifications, PageRole::Own, { { PermissionKind::Notifications, D::Block } }, { Deny, { PermissionKind::Notifications } } },
            { media(true, true), PageRole::Own, { { PermissionKind::Camera, D::Allow } },
                { Ask, { PermissionKind::Camera, PermissionKind::Microphone } } },
            { media(true, true), PageRole::Own, { { PermissionKind::Camera, D::Allow }, { PermissionKind::Microphone, D::Allow } },
                { Allow, { PermissionKind::Camera, PermissionKind::Microphone } } },
            { media(true, true), PageRole::Own, { { PermissionKind::Camera, D::Allow }, { PermissionKind::Microphone, D::Block } },
                { Deny, { PermissionKind::Camera, PermissionKind::Microphone } } },
            // The camera's decision says nothing about the screen.
            { media(false, false, true), PageRole::Own, { { PermissionKind::Camera, D::Allow } }, { Ask, { PermissionKind::Screen } } },
            // The device names go to an origin that may capture from now on.
            { of(PermissionRequestType::DeviceInfo), PageRole::Own, {}, { Deny, {} } },
            { of(PermissionRequestType::DeviceInfo), PageRole::Own, { { PermissionKind::Microphone, D::Allow } }, { Allow, {} } },
            { of(PermissionRequestType::DeviceInfo), PageRole::Own, { { PermissionKind::Camera, D::Block } }, { Deny, {} } },
            // Never asked: pointer lock is allowed, the rest refused.
            { of(PermissionRequestType::PointerLock), PageRole::Own, {}, { Allow, {} } },
            { of(PermissionRequestType::MediaKeySystem), PageRole::Own, {}, { Deny, {} } },
            { of(PermissionRequestType::WebsiteDataAccess), PageRole::Own, {}, { Deny, {} } },
            { of(PermissionRequestType::Other), PageRole::Own, {}, { Deny, {} } },
            // Sign-in hosts and other sites get nothing, whatever is remembered.
            { notifications, PageRole::SignInHost, {}, { Deny, {} } },
            { notifications, PageRole::Foreign, { { PermissionKind::Notifications, D::Allow } }, { Deny, {} } },
            { media(true, true), PageRole::SignInHost, {}, { Deny, {} } },
            { of(PermissionRequestType::PointerLock), PageRole::Foreign, {}, { Deny, {} } },
            { of(PermissionRequestType::DeviceInfo), PageRole::SignInHost, { { PermissionKind::Camera, D::Allow } }, { Deny, {} } },
        }) {
        const auto verdict = PermissionRules::decide(row.request, row.role, [&](PermissionKind kind) -> std::optional<D> {
            const auto found = row.remembered.find(kind);
            return found == row.remembered.end() ? std::nullopt : std::optional<D>(found->second);
        });
        EXPECT_EQ(verdict, row.verdict) << static_cast<int>(row.request.type) << " role " << static_cast<int>(row.role);
    }
}

TEST(PermissionRules, AsksInWordsOfTheKindsAndRemembersWhatIsNotACapture)
{
    struct Row {
        Kinds kinds;
        const char* question;
        bool remembers;
    };
    for (const Row& row : std::initializer_list<Row> {
             { { PermissionKind::Notifications }, "books.example wants to show notifications", true },
             { { PermissionKind::Camera }, "books.example wants to use your camera", false },
             { { PermissionKind::Microphone }, "books.example wants to use your microphone", false },
             { { PermissionKind::Camera, PermissionKind::Microphone }, "books.example wants to use your camera and microphone", false },
             { { PermissionKind::Screen }, "books.example wants to share your screen", false },
             { { PermissionKind::Location }, "books.example wants to know your location", true },
             { { PermissionKind::ClipboardRead }, "books.example wants to read the clipboard", true },
         }) {
        EXPECT_EQ(PermissionRules::question("books.example", row.kinds), row.question);
        EXPECT_EQ(PermissionRules::remembersByDefault(row.kinds), row.remembers) << row.question;
    }
    EXPECT_FALSE(PermissionRules::remembersByDefault({}));
}

TEST(PermissionRules, KeepsDecisionsPerOriginAsTheEngineWritesIt)
{
    struct Row {
        const char* page;
        std::optional<std::string> origin;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "https://Books.Example/a?b#c", "https://books.example" },
             { "https://books.example:443/", "https://books.example" },
             { "https://books.example:8443/", "https://books.example:8443" },
             { "http://127.0.0.1:80/", "http://127.0.0.1" },
             { "http://127.0.0.1:18143/x", "http://127.0.0.1:18143" },
             { "HTTP://[::1]:8080/", "http://[::1]:8080" },
             { "http://user:secret@books.example/", "http://books.example" },
             { "about:blank", std::nullopt },
             { "file:///etc/passwd", std::nullopt },
             { "data:text/html,x", std::nullopt },
         }) {
        EXPECT_EQ(PermissionRules::origin(URL::parse(row.page)), row.origin) << row.page;
    }
    EXPECT_EQ(PermissionRules::origin("https", "books.example", 0), "https://books.example");
    EXPECT_EQ(PermissionRules::origin("http", "::1", 8080), "http://[::1]:8080");
    EXPECT_EQ(PermissionRules::origin("http", "[::1]", 80), "http://[::1]");
    EXPECT_EQ(PermissionRules::origin("file", "", 0), std::nullopt);
    EXPECT_EQ(PermissionRules::origin(std::nullopt), std::nullopt);
    for (PermissionKind kind : allPermissionKinds)
        EXPECT_EQ(PermissionRules::kindNamed(PermissionRules::name(kind)), kind);
    EXPECT_EQ(PermissionRules::kindNamed("midi"), std::nullopt);
    EXPECT_EQ(PermissionRules::role(true, false), PageRole::Own);
    EXPECT_EQ(PermissionRules::role(true, true), PageRole::SignInHost);
    EXPECT_EQ(PermissionRules::role(false, false), PageRole::Foreign);
    EXPECT_EQ(PermissionRules::role(false, true), PageRole::Foreign);
}

TEST(PermissionRules, AnswersThePagesQueryFromTheRememberedDecision)
{
    using Q = PermissionRules::QueryAnswer;
    using D = PermissionDecision;
    struct Row {
        const char* feature;
        PageRole role;
        std::optional<D> remembered;
        Q answer;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "notifications", PageRole::Own, std::nullopt, Q::Prompt },
             { "notifications", PageRole::Own, D::Allow, Q::Granted },
             { "geolocation", PageRole::Own, D::Block, Q::Denied },
             { "camera", PageRole::Own, std::nullopt, Q::Prompt },
             { "microphone", PageRole::Own, D::Allow, Q::Granted },
             { "clipboard-read", PageRole::Own, std::nullopt, Q::Prompt },
             { "display-capture", PageRole::Own, std::nullopt, Q::Prompt },
             // What no page is ever given, and every feature for other pages.
             { "midi", PageRole::Own, std::nullopt, Q::Denied },
             { "notifications", PageRole::SignInHost, D::Allow, Q::Denied },
             { "camera", PageRole::Foreign, std::nullopt, Q::Denied },
         }) {
        EXPECT_EQ(PermissionRules::query(row.feature, row.role, row.remembered), row.answer) << row.feature;
    }
}

} // namespace
