// The built Corvala under a German locale, with the German catalogue beside
// it as the package installs it: its menus, its cover, its forms and the
// buttons it gives the upload chooser speak German, while what the launcher
// says is shown as the launcher said it. The rest of the suite runs under
// C.UTF-8 (tests/gui-run.sh) and sees the English texts.
#include "tests/e2e/Accessible.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// The catalogues as the build staged them, copied into the package where a
// Corvala in <package>/bin finds them: <package>/share/locale.
void addCatalogues(const Package& package)
{
    const auto staged = std::filesystem::path(CORVALA_TEST_BINARY_DIR) / "stage/share/locale";
    ASSERT_TRUE(std::filesystem::exists(staged / "de/LC_MESSAGES/corvala.mo")) << "the build stages no German catalogue";
    std::filesystem::copy(staged, package.folder.path() / "share/locale", std::filesystem::copy_options::recursive);
}

// Corvala in German. C.UTF-8 is a locale every Debian system has, and under
// it gettext takes the language from LANGUAGE, as it does under de_DE.UTF-8
// on a German desktop. The accessibility bridge stays on, so that the test
// reads the windows' texts as a screen reader does.
std::vector<std::string> germanCommand(const Package& package)
{
    return { "/usr/bin/env", "-u", "NO_AT_BRIDGE", "-u", "LC_MESSAGES", "LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8", "LANGUAGE=de",
        package.executable().string() };
}

bool showsText(const std::string& text)
{
    const auto names = accessibleNames("corvala");
    return std::find(names.begin(), names.end(), text) != names.end();
}

bool showsTextStartingWith(const std::string& text)
{
    const auto names = accessibleNames("corvala");
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return name.rfind(text, 0) == 0; });
}

// The labels of the application's menu bar and its submenus, as the
// GtkApplication publishes them on the session bus for the desktop's shell.
std::string menuModel()
{
    return run({ "gdbus", "call", "--session", "--dest", "org.corvala.Corvala", "--object-path", "/org/corvala/Corvala/menus/menubar",
                   "--method", "org.gtk.Menus.Start", "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]" })
        .value_or("");
}

void activateAction(const std::string& name)
{
    run({ "gdbus", "call", "--session", "--dest", "org.corvala.Corvala", "--object-path", "/org/corvala/Corvala", "--method",
        "org.gtk.Actions.Activate", name, "[]", "{}" });
}

// A launcher that fails first with an error of its own; started again, it
// waits for the test before it says anything, then reports a status and stays.
constexpr const char* launcher = "echo start >> \"$2/starts\"\n"
                                 "if [ ! -e \"$2/healthy\" ]; then echo '{\"error\":\"The database would not start.\"}'; exit 3; fi\n"
                                 "while [ ! -e \"$2/go\" ]; do sleep 0.05; done\n"
                                 "echo '{\"status\":\"Warming up the database\"}'\n"
                                 "while :; do sleep 0.05; done\n";

} // namespace

TEST(TranslationEndToEnd, GermanLocaleGivesGermanMenusCoverAlertAndFormWhileTheLauncherIsShownAsItSpeaks)
{
    Package package { std::string(launcher) };
    addCatalogues(package);
    Process corvala(germanCommand(package));

    // The alert's title and buttons are Corvala's; the error is the launcher's.
    ASSERT_TRUE(runUntil([] { return hasWindow("Corvala läuft nicht"); }, 30s)) << "the alert's title in German";
    screenshot("german-alert");
    EXPECT_TRUE(runUntil([] { return showsText("Erneut versuchen"); }, 10s)) << "Try Again in German";
    EXPECT_TRUE(showsTextStartingWith("The database would not start.\n\nDie Protokolle liegen in ")) << "the launcher's error as sent";

    // Try Again: the cover says that Corvala starts, in German.
    writeFile(dataFolder() / "healthy", "");
    drive("Corvala läuft nicht", { "<Return>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Corvala läuft nicht"); }, 10s));
    EXPECT_TRUE(runUntil([] { return showsText("Corvala wird gestartet"); }, 10s)) << "the cover's text in German";
    screenshot("german-cover");
    // The launcher's status replaces it, word for word.
    writeFile(dataFolder() / "go", "");
    EXPECT_TRUE(runUntil([] { return showsText("Warming up the database"); }, 10s)) << "the launcher's status as sent";
    EXPECT_FALSE(showsText("Corvala wird gestartet"));

    // The menu bar's titles and items.
    const std::string menus = menuModel();
    for (const char* label :
        { "'_Datei'", "'_Bearbeiten'", "'_Ansicht'", "'Fenster sc_hließen'", "'_Einstellungen…'", "'_Info zu Corvala'" })
        EXPECT_NE(menus.find(label), std::string::npos) << label << " in " << menus;
    EXPECT_EQ(menus.find("'_Close Window'"), std::string::npos) << menus;

    // The settings form: its window, its sections, its labels (as a screen
    // reader names each field by its row's label) and its buttons.
    activateAction("preferences");
    ASSERT_TRUE(runUntil([] { return hasWindow("Einstellungen"); }, 10s)) << "the settings window's title in German";
    EXPECT_TRUE(runUntil([] { return showsText("Netzwerk"); }, 10s));
    for (const char* label : { "Port", "Schlüssel", "Modell", "Speichern und neu starten", "Abbrechen",
             "Anderen Computern, Telefonen und Tablets in diesem Netzwerk erlauben, Corvala zu nutzen" })
        EXPECT_TRUE(showsText(label)) << label;
    screenshot("german-settings");

    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
}

TEST(TranslationEndToEnd, GermanCoverTellsARefusedConnectionInTheEnginesGermanWords)
{
    // Nothing listens on the port: the network process's connection is refused.
    saveHostedAddress("http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/");
    Package package { std::nullopt };
    addCatalogues(package);
    Process corvala(germanCommand(package));

    // The first line is Corvala's; the second is GIO's, with the C library's
    // reason, from their German catalogues (glib20 and libc).
    const std::string firstLine = "127.0.0.1 ist nicht erreichbar.\n";
    ASSERT_TRUE(runUntil([&] { return showsTextStartingWith(firstLine); }, 30s)) << "the cover's first line in German";
    screenshot("german-refused-cover");
    EXPECT_TRUE(showsText(firstLine + "Verbindung mit 127.0.0.1 ist gescheitert: Verbindungsaufbau abgelehnt"))
        << "the engine's reason in German";
    for (const auto& name : accessibleNames("corvala"))
        EXPECT_EQ(name.find("Could not connect"), std::string::npos) << name;

    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
}

TEST(TranslationEndToEnd, GermanUploadChooserHasGermanButtons)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Upload</title><input type=file autofocus>");
    saveHostedAddress(server.url("/"));
    Package package { std::nullopt };
    addCatalogues(package);
    Process corvala(germanCommand(package));
    ASSERT_TRUE(runUntil([] { return hasWindow("Upload"); }, 30s));

    drive("Upload", { "<space>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Datei zum Hochladen auswählen"); }, 10s)) << "the chooser's title in German";
    EXPECT_TRUE(runUntil([] { return showsText("Öffnen") && showsText("Abbrechen"); }, 10s)) << "its buttons in German";
    EXPECT_FALSE(showsText("Open"));
    EXPECT_FALSE(showsText("Cancel"));
    screenshot("german-upload-chooser");

    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
}
