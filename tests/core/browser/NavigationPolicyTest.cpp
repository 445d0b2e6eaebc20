/*
 * Table-driven checks of the functions that decide what becomes of a navigation, a response, a new
 * window, an external open and a failed load. Rows hold addresses as C strings, at() turns them
 * into optional URLs, and ours() plays the part of the application's own-address rule, so the
 * decisions run without a window or an engine. The action and response rules receive ours as a
 * callable, while the new-window rule receives its answer already worked out. The last suites turn
 * a navigation kind and a user gesture into a target, and play steps against a LinkClickReport,
 * where order matters because a report is kept from one step to the next.
 */
#include "core/browser/NavigationPolicy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace corvala;

namespace {

// The application's own addresses in these tables: anything on 127.0.0.1:8080.
bool ours(const URL& url)
{
    return url.lowerScheme() == "http" && url.lowerHost() == "127.0.0.1" && url.port() == 8080;
}

// The addresses in these tables are the engine's, read as the window reads them.
std::optional<URL> at(const char* text)
{
    // A null text is how a row says that there is no address. It gives an empty optional and
    // records no failure, unlike text that does not parse.
    if (!text)
        return std::nullopt;
    // The engine may leave characters such as | [ ] { } < > unescaped, and rows like x?q=a|b and
    // ?where[0][val]=pear depend on this parser taking them.
    auto url = URL::parseFromEngine(text);
    // The test goes on with an empty optional after this, which the rules would judge as a missing
    // address. The recorded failure keeps a mistyped row from passing as a NoURL one.
    if (!url)
        ADD_FAILURE() << "unparsable test address " << text;
    return url;
}

// One row of the action table. The name becomes part of the test's name, so it must be unique in
// its table and made of letters, digits or underscores, as googletest demands.
struct ActionCase {
    const char* name;
    const char* url;
    bool download;
    NavigationTarget target;
    ActionVerdict expected;
};

// Found by googletest through argument-dependent lookup when it prints a parameter. Without it a
// failing row would be shown as a dump of the struct's bytes.
void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

class NavigationActionRule : public ::testing::TestWithParam<ActionCase> { };

TEST_P(NavigationActionRule, Decides)
{
    const ActionCase& c = GetParam();
    const ActionVerdict verdict = decideNavigationAction(NavigationAction { at(c.url), c.download, c.target }, ours);
    // The two halves are compared apart, so a failure tells whether the decision or the opening
    // outside went wrong.
    EXPECT_EQ(verdict.decision, c.expected.decision);
    EXPECT_EQ(verdict.openOutside, c.expected.openOutside);
}

constexpr auto Main = NavigationTarget::MainFrame;
constexpr auto Sub = NavigationTarget::SubFrame;
constexpr auto NewWin = NavigationTarget::NewWindow;
constexpr auto Unknown = NavigationTarget::Unknown;
// The second field is openOutside: cancel and cancelAndOpen both stop the navigation in the
// window, but the latter also hands the address to the system.
constexpr ActionVerdict cancel { PolicyDecision::Cancel, false };
constexpr ActionVerdict cancelAndOpen { PolicyDecision::Cancel, true };
constexpr ActionVerdict allow { PolicyDecision::Allow, false };
constexpr ActionVerdict download { PolicyDecision::Download, false };
// Puts the choice off until decideResponse, which is told through its mainFrame field what an
// Unknown target could not say here.
constexpr ActionVerdict atResponse { PolicyDecision::DecideAtResponse, false };

INSTANTIATE_TEST_SUITE_P(Table, NavigationActionRule,
    ::testing::Values(ActionCase { "NoURL", nullptr, false, Main, cancel },
        ActionCase { "NoURLEvenWithDownload", nullptr, true, Main, cancel },
        ActionCase { "DownloadAttributeOnForeign", "https://elsewhere.example/file.zip", true, Main, download },
        ActionCase { "DownloadAttributeOnOurs", "http://127.0.0.1:8080/export", true, Main, download },
        ActionCase { "DownloadAttributeInUnknownFrame", "https://elsewhere.example/f", true, Unknown, download },
        ActionCase { "AboutBlank", "about:blank", false, Main, allow }, ActionCase { "AboutInSubFrame", "about:srcdoc", false, Sub, allow },
        ActionCase { "Data", "data:text/html,hi", false, Unknown, allow },
        ActionCase { "Blob", "blob:http://127.0.0.1:8080/1234", false, Main, allow },
        ActionCase { "SchemeCaseIsExact", "DATA:text/html,hi", false, Main, cancel },
        ActionCase { "OursMain", "http://127.0.0.1:8080/page", false, Main, allow },
        ActionCase { "OursSub", "http://127.0.0.1:8080/frame", false, Sub, allow },
        ActionCase { "OursUnknown", "http://127.0.0.1:8080/frame", false, Unknown, allow },
        ActionCase { "OursWithALiteralPipe", "http://127.0.0.1:8080/x?q=a|b", false, Main, allow },
        ActionCase { "OursWithLiteralBrackets", "http://127.0.0.1:8080/?where[0][val]=pear", false, Main, allow },
        ActionCase { "DataWithLiteralMarkup", "data:text/html,<p class=\"x\">a b</p>", false, Sub, allow },
        ActionCase { "ForeignWithALiteralPipe", "https://elsewhere.example/?q=a|b", false, Main, cancelAndOpen },
        ActionCase { "ForeignHostWithLiteralBraces", "http://127.0.0.1{}:8080/", false, Main, cancelAndOpen },
        ActionCase { "ForeignMainOpensOutside", "https://elsewhere.example/", false, Main, cancelAndOpen },
        ActionCase { "ForeignNewWindowOpensOutside", "https://elsewhere.example/", false, NewWin, cancelAndOpen },
        ActionCase { "ForeignSubFrameOpensNothing", "https://elsewhere.example/", false, Sub, cancel },
        ActionCase { "ForeignUnknownWaitsForResponse", "http://127.0.0.1:9/", false, Unknown, atResponse },
        ActionCase { "ForeignUnknownHttpsWaitsForResponse", "HTTPS://elsewhere.example/", false, Unknown, atResponse },
        ActionCase { "ForeignUnknownMailtoOpensNothing", "mailto:a@b.example", false, Unknown, cancel },
        ActionCase { "OtherPortIsForeign", "http://127.0.0.1:8081/", false, Main, cancelAndOpen },
        ActionCase { "Mailto", "mailto:someone@example.org", false, Main, cancelAndOpen },
        ActionCase { "Tel", "tel:+4912345", false, Main, cancelAndOpen },
        ActionCase { "FileIsRefused", "file:///etc/passwd", false, Main, cancel },
        ActionCase { "SmbIsRefused", "smb://server/share", false, Main, cancel },
        ActionCase { "CustomSchemeIsRefused", "steam://run/1", false, NewWin, cancel },
        ActionCase { "NoSchemeIsForeignAndRefused", "/relative", false, Main, cancel }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NavigationAction, EveryAddressIsForeignWithTheDefaultRule)
{
    // With nothing counted as ours, the address allowed as OursMain's kind in the table is
    // cancelled and opened outside, while about:blank still loads because its permission does not
    // come from this callable.
    const auto never = [](const URL&) { return false; };
    EXPECT_EQ(decideNavigationAction({ at("http://127.0.0.1:8080/"), false, Main }, never), cancelAndOpen);
    EXPECT_EQ(decideNavigationAction({ at("about:blank"), false, Main }, never), allow);
}

// One row of the response table. The type comes last with a default, so rows that are not about
// types can leave it out.
struct ResponseCase {
    const char* name;
    const char* url;
    // nullopt means no header at all and an empty string means a header without a value. Both
    // appear in the table and both let a showable page show.
    std::optional<std::string> disposition;
    bool canShow;
    bool mainFrame;
    ActionVerdict expected;
    // An empty type is not a download-only one, so rows that leave it out are decided by their
    // other fields.
    const char* mimeType = "";
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResponseRule : public ::testing::TestWithParam<ResponseCase> { };

TEST_P(ResponseRule, Decides)
{
    const ResponseCase& c = GetParam();
    const ActionVerdict verdict = decideResponse(ResponseInfo { at(c.url), c.disposition, c.canShow, c.mainFrame, c.mimeType }, ours);
    EXPECT_EQ(verdict.decision, c.expected.decision);
    EXPECT_EQ(verdict.openOutside, c.expected.openOutside);
}

// An own address, for rows where the header, the type or showability should settle the verdict and
// not the origin.
constexpr const char* page = "http://127.0.0.1:8080/report";

// Origin is settled before content: a foreign attachment in a subframe is cancelled, not
// downloaded, and a foreign CSV in the main frame opens outside. For own and data: addresses,
// three things lead to a download: a header that starts with "attachment" in any case, a response
// the engine cannot show, or a download-only type. The header test is a plain prefix match at
// position zero, so "attachmentfoo" counts while " attachment" and "inline; attachment" do not. An
// inline header rescues neither an unshowable response nor a CSV.
INSTANTIATE_TEST_SUITE_P(Table, ResponseRule,
    ::testing::Values(ResponseCase { "NoHeaderShowable", page, std::nullopt, true, true, allow },
        ResponseCase { "NoHeaderNotShowable", page, std::nullopt, false, true, download },
        ResponseCase { "Attachment", page, "attachment", true, true, download },
        ResponseCase { "AttachmentWithName", page, "attachment; filename=\"a.pdf\"", true, true, download },
        ResponseCase { "AttachmentUpperCase", page, "ATTACHMENT; filename=a.pdf", true, true, download },
        ResponseCase { "AttachmentMixedCase", page, "AtTaChMeNt", true, true, download },
        ResponseCase { "AttachmentWithoutSeparator", page, "attachmentfoo", true, true, download },
        ResponseCase { "InlineShows", page, "inline", true, true, allow },
        ResponseCase { "InlineNotShowable", page, "inline; filename=a.bin", false, true, download },
        ResponseCase { "LeadingSpaceDoesNotCount", page, " attachment", true, true, allow },
        ResponseCase { "AttachmentLaterDoesNotCount", page, "inline; attachment", true, true, allow },
        ResponseCase { "EmptyHeader", page, "", true, true, allow },
        ResponseCase { "AttachmentInSubFrame", page, "attachment", true, false, download },
        ResponseCase { "DataNeverAttachment", "data:text/plain,hi", std::nullopt, true, true, allow },
        ResponseCase { "DataNotShowable", "data:application/x-foo,hi", std::nullopt, false, true, download },
        ResponseCase { "ForeignMainFrameOpensOutside", "https://elsewhere.example/", std::nullopt, true, true, cancelAndOpen },
        ResponseCase { "ForeignSubFrameOpensNothing", "https://elsewhere.example/", std::nullopt, true, false, cancel },
        ResponseCase { "ForeignAttachmentInSubFrameIsCancelled", "https://elsewhere.example/f", "attachment", true, false, cancel },
        ResponseCase { "OursWithALiteralPipe", "http://127.0.0.1:8080/x?q=a|b", std::nullopt, true, true, allow },
        ResponseCase { "DataWithLiteralMarkup", "data:text/html,<b>hi</b>", std::nullopt, true, false, allow },
        ResponseCase { "NoURLIsRefused", nullptr, std::nullopt, true, true, cancel },
        ResponseCase { "NoURLIsRefusedEvenAsAnAttachment", nullptr, "attachment", true, false, cancel },
        // Files the engine could show as text are downloaded, as a browser does.
        ResponseCase { "CSVIsDownloaded", page, std::nullopt, true, true, download, "text/csv" },
        ResponseCase { "CSVInlineIsDownloaded", page, "inline", true, true, download, "text/csv" },
        ResponseCase { "CalendarIsDownloaded", page, std::nullopt, true, true, download, "text/calendar" },
        ResponseCase { "CSVInASubFrameIsDownloaded", page, std::nullopt, true, false, download, "text/csv" },
        ResponseCase { "CSVAsData", "data:text/csv,a,b", std::nullopt, true, true, download, "text/csv" },
        ResponseCase { "PlainTextShows", page, std::nullopt, true, true, allow, "text/plain" },
        ResponseCase { "HTMLShows", page, std::nullopt, true, true, allow, "text/html" },
        ResponseCase { "ForeignCSVStaysForeign", "https://elsewhere.example/a.csv", std::nullopt, true, true, cancelAndOpen, "text/csv" },
        ResponseCase { "CSVWithoutAnAddressIsRefused", nullptr, std::nullopt, true, true, cancel, "text/csv" }),
    [](const auto& row) { return std::string(row.param.name); });

// The type is compared as a whole name, without case, parameters or surrounding spaces: "text/csv
// ;header=present" counts as text/csv. The rows text/csvx and text/cs rule out a prefix match in
// either direction, and ";" leaves an empty name that matches nothing.
TEST(ResponseRule, FilesThatAreNotPagesAreToldByTheirTypeAlone)
{
    const struct {
        const char* type;
        bool download;
    } cases[] = {
        { "text/csv", true },
        { "text/tab-separated-values", true },
        { "text/calendar", true },
        { "text/vcard", true },
        { "text/x-vcard", true },
        { "TEXT/CSV", true },
        { "text/csv; charset=utf-8", true },
        { "text/csv ;header=present", true },
        { " text/csv", true },
        { "text/html", false },
        { "text/plain", false },
        { "application/json", false },
        { "image/png", false },
        { "text/css", false },
        { "text/csvx", false },
        { "text/cs", false },
        { "", false },
        { ";", false },
    };
    // The type is added to the message because all rows share this one test and would otherwise
    // look alike when one fails.
    for (const auto& c : cases)
        EXPECT_EQ(isDownloadOnlyType(c.type), c.download) << c.type;
}

// canMakeWindow says whether the caller is able to create a second window. It matters for own
// addresses, which go outside when it is false.
struct NewWindowCase {
    const char* name;
    const char* url;
    bool canMakeWindow;
    NewWindowDecision expected;
};

void PrintTo(const NewWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewWindowRule : public ::testing::TestWithParam<NewWindowCase> { };

TEST_P(NewWindowRule, Decides)
{
    const NewWindowCase& c = GetParam();
    const auto url = at(c.url);
    // The check before ours(*url) keeps an empty optional from being dereferenced, so a row
    // without an address passes false as its second argument.
    EXPECT_EQ(decideNewWindow(url, url && ours(*url), c.canMakeWindow), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NewWindowRule,
    ::testing::Values(NewWindowCase { "NoURL", nullptr, true, NewWindowDecision::NoWindow },
        NewWindowCase { "Ours", "http://127.0.0.1:8080/other", true, NewWindowDecision::MakeWindow },
        NewWindowCase { "OursWithoutMakeWindowOpensOutside", "http://127.0.0.1:8080/other", false, NewWindowDecision::OpenOutside },
        NewWindowCase { "Foreign", "https://elsewhere.example/", true, NewWindowDecision::OpenOutside },
        NewWindowCase { "ForeignFileOpensNothing", "file:///bin/sh", true, NewWindowDecision::NoWindow },
        NewWindowCase { "AboutBlankIsNotOurs", "about:blank", true, NewWindowDecision::NoWindow }),
    [](const auto& row) { return std::string(row.param.name); });

// These rows have no name, so googletest numbers the tests and the printed address is what
// identifies a failing one.
struct ExternalCase {
    const char* url;
    bool allowed;
};

void PrintTo(const ExternalCase& c, std::ostream* os)
{
    *os << c.url;
}

class ExternalOpenRule : public ::testing::TestWithParam<ExternalCase> { };

TEST_P(ExternalOpenRule, AllowsOnlyWebMailAndTelephone)
{
    // The result of at() is dereferenced unchecked, so each row needs a non-null text that parses.
    // Even relative/path has to parse, since it tests an address without a scheme and not a
    // missing address.
    EXPECT_EQ(mayOpenExternally(*at(GetParam().url)), GetParam().allowed);
}

// The scheme is matched whole and without case: HTTPS passes, while httpx does not pass for
// starting with http.
INSTANTIATE_TEST_SUITE_P(Table, ExternalOpenRule,
    ::testing::Values(ExternalCase { "http://example.org/", true }, ExternalCase { "HTTPS://example.org/", true },
        ExternalCase { "mailto:a@example.org", true }, ExternalCase { "tel:+1234", true }, ExternalCase { "file:///etc/passwd", false },
        ExternalCase { "smb://host/share", false }, ExternalCase { "nfs://host/x", false }, ExternalCase { "ftp://host/x", false },
        ExternalCase { "javascript:alert(1)", false }, ExternalCase { "x-custom-handler:run", false },
        ExternalCase { "ghelp:gnome-terminal", false }, ExternalCase { "httpx://example.org/", false },
        ExternalCase { "relative/path", false }));

// Cancelled loads and loads interrupted by a policy change end in an error without anything being
// wrong for the user, so they stay silent. Other counts as worth showing.
TEST(LoadFailure, OnlyUnexpectedErrorsShow)
{
    EXPECT_FALSE(showsLoadFailure(LoadErrorKind::Cancelled));
    EXPECT_FALSE(showsLoadFailure(LoadErrorKind::InterruptedByPolicyChange));
    EXPECT_TRUE(showsLoadFailure(LoadErrorKind::Unreachable));
    EXPECT_TRUE(showsLoadFailure(LoadErrorKind::Other));
}

TEST(LoadFailure, FailingAddressPreference)
{
    // The three addresses differ, so each comparison below shows which argument was picked. The
    // first one holding a value wins: the error's own, then the current page, then home.
    const auto error = at("http://127.0.0.1:9/error");
    const auto current = at("http://127.0.0.1:8080/current");
    const auto home = at("http://127.0.0.1:8080/");
    EXPECT_EQ(failingAddress(error, current, home), error);
    EXPECT_EQ(failingAddress(std::nullopt, current, home), current);
    EXPECT_EQ(failingAddress(std::nullopt, std::nullopt, home), home);
    // No address at all is a valid outcome, and failedLoadText accepts it by naming Corvala
    // instead of a host.
    EXPECT_EQ(failingAddress(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

// The first line names the host without its port and the second carries the engine's description
// unchanged.
TEST(LoadFailure, Text)
{
    EXPECT_EQ(failedLoadText(at("http://127.0.0.1:9/"), "Could not connect: Connection refused"),
        "127.0.0.1 cannot be reached.\nCould not connect: Connection refused");
    // The host keeps the case it was written in, unlike the lowered form that ours() compares.
    EXPECT_EQ(failedLoadText(at("http://Server.Example/x"), "Gone"), "Server.Example cannot be reached.\nGone");
    EXPECT_EQ(failedLoadText(at("http://[::1]:9/"), "d"), "::1 cannot be reached.\nd");
    EXPECT_EQ(failedLoadText(std::nullopt, "Gone"), "Corvala cannot be reached.\nGone");
    EXPECT_EQ(failedLoadText(at("about:blank"), "Gone"), "Corvala cannot be reached.\nGone");
    // This address parses but has no host, so it falls back to the application's name just as a
    // missing address does. The line break stays even when the description is empty.
    EXPECT_EQ(failedLoadText(at("https://"), ""), "Corvala cannot be reached.\n");
}

TEST(LoadFailure, CrashedPageTextNamesTheHost)
{
    EXPECT_EQ(crashedPageText(at("http://127.0.0.1:8080/")),
        "The page on 127.0.0.1 stopped working.\nIt stopped again right after it was reloaded.");
    EXPECT_EQ(crashedPageText(std::nullopt), "The page on Corvala stopped working.\nIt stopped again right after it was reloaded.");
}

} // namespace

namespace {

// Unnamed namespaces in one source file are the same namespace, so Main and Unknown from above can
// be used in these rows.
struct TargetCase {
    const char* name;
    NavigationKind kind;
    bool userGesture;
    NavigationTarget expected;
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class NavigationTargetRule : public ::testing::TestWithParam<TargetCase> { };

TEST_P(NavigationTargetRule, WhatTheUserDidIsForThePage)
{
    const TargetCase& c = GetParam();
    EXPECT_EQ(navigationTarget(c.kind, c.userGesture), c.expected);
}

// Link clicks and both form kinds count as the main frame even without a gesture. The other kinds
// shown need a gesture for that and are Unknown without one. The difference shows in the action
// rule: a foreign https address opens outside at once for Main, but is left until the response for
// Unknown.
INSTANTIATE_TEST_SUITE_P(Table, NavigationTargetRule,
    ::testing::Values(TargetCase { "LinkClick", NavigationKind::LinkClicked, false, Main },
        TargetCase { "FormSubmission", NavigationKind::FormSubmitted, false, Main },
        TargetCase { "FormResubmission", NavigationKind::FormResubmitted, false, Main },
        TargetCase { "ScriptWithoutGesture", NavigationKind::Other, false, Unknown },
        TargetCase { "ScriptWithGesture", NavigationKind::Other, true, Main },
        TargetCase { "BackForwardWithoutGesture", NavigationKind::BackForward, false, Unknown },
        TargetCase { "ReloadWithGesture", NavigationKind::Reload, true, Main },
        TargetCase { "ReloadWithoutGesture", NavigationKind::Reload, false, Unknown }),
    [](const auto& row) { return std::string(row.param.name); });

// One navigation, with what was reported just before it and what take() must answer.
struct ReportStep {
    // Reported before the navigation; nullptr reports nothing.
    const char* reported;
    NavigationKind kind;
    const char* url;
    bool isDownload;
};

// A sequence played against a single LinkClickReport, so a later step sees what the earlier ones
// left behind.
struct ReportCase {
    const char* name;
    std::vector<ReportStep> steps;
};

void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadLinkReportRule : public ::testing::TestWithParam<ReportCase> { };

TEST_P(DownloadLinkReportRule, OnlyTheNextLinkNavigationTakesTheReport)
{
    LinkClickReport report;
    int step = 0;
    for (const ReportStep& s : GetParam().steps) {
        // Tests the pointer and not the text: an empty string is still passed on, because
        // reporting "" is how an earlier report is withdrawn.
        if (s.reported)
            report.reported(s.reported);
        // take() may use up the stored report, so it must run exactly once for each step,
        // including steps whose expected answer is false. The step number tells apart steps that
        // use the same address.
        EXPECT_EQ(report.take(s.kind, at(s.url)), s.isDownload) << "step " << step;
        ++step;
    }
}

constexpr const char* file = "http://127.0.0.1:8080/export.csv";
constexpr const char* other = "http://127.0.0.1:8080/other";
constexpr auto Link = NavigationKind::LinkClicked;

// A link navigation uses up the report whether or not the address matches: after reporting file, a
// link to other answers false, and a following link to file answers false too. A link without an
// address does the same. Forms and scripts leave it in place, so the next link to file still
// answers true. A newer report overwrites the older one, so file followed by other leaves nothing
// for a link to file.
INSTANTIATE_TEST_SUITE_P(Table, DownloadLinkReportRule,
    ::testing::Values(ReportCase { "NothingReported", { { nullptr, Link, file, false } } },
        ReportCase { "ReportedLinkIsADownloadOnce", { { file, Link, file, true }, { nullptr, Link, file, false } } },
        ReportCase { "AnotherLinkTakesTheReport", { { file, Link, other, false }, { nullptr, Link, file, false } } },
        ReportCase { "AFormLeavesTheReport", { { file, NavigationKind::FormSubmitted, file, false }, { nullptr, Link, file, true } } },
        ReportCase { "AScriptLeavesTheReport", { { file, NavigationKind::Other, file, false }, { nullptr, Link, file, true } } },
        ReportCase { "AnEmptyReportWithdrawsIt", { { file, NavigationKind::Other, file, false }, { "", Link, file, false } } },
        ReportCase { "ALaterReportReplacesIt", { { file, NavigationKind::Other, file, false }, { other, Link, file, false } } },
        ReportCase { "NoAddressTakesTheReport", { { file, Link, nullptr, false }, { nullptr, Link, file, false } } },
        ReportCase { "AReportWithCharactersWebKitLeavesLiteral",
            { { "http://127.0.0.1:8080/export?q=a|b[1]", Link, "http://127.0.0.1:8080/export?q=a|b[1]", true } } }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
