// Both forms list the decisions the user asked to remember for pages and
// forget each at its Reset button.
#include "core/base/Paths.h"
#include "core/browser/PermissionStore.h"
#include "core/settings/AddressModel.h"
#include "core/settings/SettingsModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Widgets.h"
#include "ui/base/ProcessState.h"
#include "ui/base/SitePermissions.h"
#include "ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <handy.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace corvala;
using corvala::testing::runUntil;
using corvala::testing::TemporaryFolder;

std::vector<GtkWidget*> named(GtkWidget* widget, const char* name)
{
    return corvala::testing::widgetsNamed(widget, name);
}

GtkWidget* settingsWindow()
{
    return corvala::testing::shownWindowTitled("Settings");
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Each shown row's title and subtitle: the origin and the decision.
Rows rows(GtkWidget* window)
{
    Rows shown;
    for (GtkWidget* button : named(window, "reset-permission")) {
        if (!gtk_widget_get_mapped(button))
            continue;
        GtkWidget* row = gtk_widget_get_ancestor(button, HDY_TYPE_ACTION_ROW);
        shown.emplace_back(hdy_preferences_row_get_title(HDY_PREFERENCES_ROW(row)), hdy_action_row_get_subtitle(HDY_ACTION_ROW(row)));
    }
    return shown;
}

// The first Reset button still shown.
GtkWidget* firstReset(GtkWidget* window)
{
    for (GtkWidget* button : named(window, "reset-permission")) {
        if (gtk_widget_get_mapped(button))
            return button;
    }
    return nullptr;
}

class PermissionsSection : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support");
        ui::ProcessState::get().permissions.reset();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        runUntil([] { return settingsWindow() == nullptr; });
    }
    void open()
    {
        if (GetParam())
            window = ui::openServerSettingsWindow(
                nullptr, std::make_shared<SettingsModel>(), "office-pc.local", [] {}, [] {});
        else
            window = ui::openAddressSettingsWindow(
                nullptr, std::make_shared<AddressModel>(), [] {}, [] {});
        ASSERT_TRUE(runUntil([] { return settingsWindow() && gtk_widget_get_mapped(settingsWindow()); }));
    }

    TemporaryFolder root;
    std::shared_ptr<SettingsWindow> window;
};

TEST_P(PermissionsSection, ListsEachRememberedDecisionAndResetsItAtOnce)
{
    PermissionStore store;
    store.set("https://books.example", PermissionKind::Notifications, PermissionDecision::Allow);
    store.set("https://books.example", PermissionKind::Camera, PermissionDecision::Block);
    ASSERT_TRUE(store.save());
    open();
    GtkWidget* shown = settingsWindow();
    ASSERT_TRUE(runUntil([&] { return rows(shown).size() == 2; }));
    EXPECT_EQ(
        rows(shown), (Rows { { "https://books.example", "Notifications: allowed" }, { "https://books.example", "Camera: blocked" } }));

    gtk_button_clicked(GTK_BUTTON(firstReset(shown)));
    ASSERT_TRUE(runUntil([&] { return rows(shown).size() == 1; }));
    EXPECT_EQ(PermissionStore::load().decision("https://books.example", PermissionKind::Notifications), std::nullopt)
        << "forgotten in the file at once";
    EXPECT_EQ(ui::SitePermissions::store().decision("https://books.example", PermissionKind::Notifications), std::nullopt)
        << "and by the windows";
    gtk_button_clicked(GTK_BUTTON(firstReset(shown)));
    GtkWidget* section = named(shown, "site-permissions").front();
    ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_visible(section); })) << "an empty section goes";
    EXPECT_TRUE(PermissionStore::load().entries().empty());
}

TEST_P(PermissionsSection, IsHiddenWhileNothingIsRemembered)
{
    open();
    const auto sections = named(settingsWindow(), "site-permissions");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_FALSE(gtk_widget_get_visible(sections.front()));
}

INSTANTIATE_TEST_SUITE_P(BothForms, PermissionsSection, ::testing::Values(true, false),
    [](const auto& param) { return param.param ? std::string("ServerForm") : std::string("AddressForm"); });

} // namespace
