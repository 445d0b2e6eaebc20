// The hosted form lists the certificates the user trusts; a Remove button
// takes a certificate off the form, and Save forgets it.
#include "core/base/Paths.h"
#include "core/browser/TrustedCertificates.h"
#include "core/settings/AddressModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/Widgets.h"
#include "ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <handy.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corvala;
using corvala::testing::readFile;
using corvala::testing::runUntil;
using corvala::testing::TemporaryFolder;

constexpr const char* firstFingerprint = "74:0A:43:3F:1D:27:42:AC:5C:C9:8B:28:5D:36:7D:CD:DD:2B:8B:C8:13:D1:55:3E:08:98:F9:0F:43:C5:8C:5A";
constexpr const char* secondFingerprint = "2C:6E:A6:D8:A8:36:0C:A9:35:D7:17:79:CF:CE:48:77:64:E3:66:43:9C:D1:BF:06:D3:B9:7D:2D:52:DB:29:8C";

std::string certificate(const std::string& name)
{
    const std::string text = readFile(std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls" / ("server-" + name + ".pem"));
    return text.substr(0, text.find("-----BEGIN PRIVATE KEY"));
}

std::vector<GtkWidget*> named(GtkWidget* widget, const char* name)
{
    return corvala::testing::widgetsNamed(widget, name);
}

GtkWidget* settingsWindow()
{
    return corvala::testing::shownWindowTitled("Settings");
}

// Each row's title and subtitle: the host and the fingerprint.
std::vector<std::pair<std::string, std::string>> rows(GtkWidget* window)
{
    std::vector<std::pair<std::string, std::string>> shown;
    for (GtkWidget* button : named(window, "remove-certificate")) {
        if (!gtk_widget_get_mapped(button))
            continue;
        GtkWidget* row = gtk_widget_get_ancestor(button, HDY_TYPE_ACTION_ROW);
        shown.emplace_back(hdy_preferences_row_get_title(HDY_PREFERENCES_ROW(row)), hdy_action_row_get_subtitle(HDY_ACTION_ROW(row)));
    }
    return shown;
}

class TrustedCertificatesForm : public ::testing::Test {
protected:
    void SetUp() override { Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support"); }
    void TearDown() override
    {
        if (window)
            window->close();
        runUntil([] { return settingsWindow() == nullptr; });
    }
    void open()
    {
        model = std::make_shared<AddressModel>();
        window = ui::openAddressSettingsWindow(
            nullptr, model,
            [this] {
                ++saves;
                model->save();
            },
            [] {});
        ASSERT_TRUE(runUntil([] { return settingsWindow() && gtk_widget_get_mapped(settingsWindow()); }));
    }
    void save()
    {
        const int before = saves;
        gtk_button_clicked(GTK_BUTTON(named(settingsWindow(), "save").front()));
        ASSERT_EQ(saves, before + 1);
    }

    TemporaryFolder root;
    std::shared_ptr<AddressModel> model;
    std::shared_ptr<SettingsWindow> window;
    int saves = 0;
};

TEST_F(TrustedCertificatesForm, ListsEachTrustedCertificateAndRemovesItOnSave)
{
    TrustedCertificates store;
    ASSERT_TRUE(store.add({ "records.example", firstFingerprint, certificate("first") }));
    ASSERT_TRUE(store.add({ "records.example", secondFingerprint, certificate("second") }));
    ASSERT_TRUE(store.save());
    const std::string before = readFile(TrustedCertificates::file());
    open();
    GtkWidget* shown = settingsWindow();
    ASSERT_TRUE(runUntil([&] { return rows(shown).size() == 2; }));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(rows(shown), (Rows { { "records.example", firstFingerprint }, { "records.example", secondFingerprint } }));
    corvala::testing::screenshot("settings-trusted-certificates");

    // Each Remove button is named "Remove" and described by its host.
    for (GtkWidget* button : named(shown, "remove-certificate")) {
        AtkObject* accessible = gtk_widget_get_accessible(button);
        EXPECT_STREQ(atk_object_get_name(accessible), "Remove");
        EXPECT_STREQ(atk_object_get_description(accessible), "records.example");
    }

    // A removal leaves the form at once and the file only with the save.
    gtk_button_clicked(GTK_BUTTON(named(shown, "remove-certificate").front()));
    ASSERT_TRUE(runUntil([&] { return rows(shown).size() == 1; }));
    EXPECT_EQ(rows(shown), (Rows { { "records.example", secondFingerprint } }));
    EXPECT_EQ(readFile(TrustedCertificates::file()), before) << "nothing written before Save";
    save();
    const auto left = TrustedCertificates::load();
    EXPECT_FALSE(left.contains("records.example", firstFingerprint));
    EXPECT_TRUE(left.contains("records.example", secondFingerprint));

    gtk_button_clicked(GTK_BUTTON(named(shown, "remove-certificate").back()));
    GtkWidget* section = named(shown, "trusted-certificates").front();
    ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_visible(section); })) << "an empty section goes";
    EXPECT_TRUE(TrustedCertificates::load().contains("records.example", secondFingerprint));
    save();
    EXPECT_TRUE(TrustedCertificates::load().entries().empty());
    EXPECT_EQ(corvala::testing::modeOf(TrustedCertificates::file()), 0600);
}

TEST_F(TrustedCertificatesForm, ARemovalThatCannotBeSavedIsShownLikeAnySaveFailure)
{
    TrustedCertificates store;
    ASSERT_TRUE(store.add({ "records.example", firstFingerprint, certificate("first") }));
    ASSERT_TRUE(store.save());
    open();
    GtkWidget* shown = settingsWindow();
    // A folder where the file is: the store cannot be replaced.
    std::filesystem::remove(TrustedCertificates::file());
    std::filesystem::create_directory(TrustedCertificates::file());
    gtk_button_clicked(GTK_BUTTON(named(shown, "remove-certificate").front()));
    save();
    GtkWidget* problem = named(shown, "problem").front();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(problem); }));
    const std::string text = gtk_label_get_text(GTK_LABEL(problem));
    EXPECT_TRUE(text.starts_with("The settings could not be saved: ")) << text;
    EXPECT_TRUE(text.ends_with(".")) << text;
    EXPECT_TRUE(model->problem().has_value());
}

TEST_F(TrustedCertificatesForm, HasNoSectionWhileNothingIsTrusted)
{
    open();
    GtkWidget* shown = settingsWindow();
    const auto sections = named(shown, "trusted-certificates");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_FALSE(gtk_widget_get_visible(sections.front()));
    EXPECT_TRUE(gtk_widget_get_mapped(named(shown, "address").front()));
}

} // namespace
