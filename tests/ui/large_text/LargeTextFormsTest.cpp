// The settings forms with text at one and a half times its size, as
// GDK_DPI_SCALE=1.5 gives it, on a screen 1000 pixels high: the rows reflow
// instead of squeezing their titles, and a form taller than the screen
// scrolls with its buttons in view.
#include "core/base/Paths.h"
#include "core/browser/TrustedCertificates.h"
#include "core/settings/AddressModel.h"
#include "core/settings/SettingsModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/Widgets.h"
#include "ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corvala;
using corvala::testing::readFile;
using corvala::testing::runUntil;
using corvala::testing::TemporaryFolder;

// GDK reads the scale when it opens the display, before any test runs.
const bool scaled = [] {
    ::setenv("GDK_DPI_SCALE", "1.5", 1);
    return true;
}();

std::vector<GtkWidget*> find(GtkWidget* top, const std::function<bool(GtkWidget*)>& wanted)
{
    return corvala::testing::widgetsWhere(top, wanted);
}

GtkWidget* named(GtkWidget* top, const char* name)
{
    const auto found = corvala::testing::widgetsNamed(top, name);
    return found.empty() ? nullptr : found.front();
}

GtkWindow* settingsWindow()
{
    return GTK_WINDOW(corvala::testing::shownWindowTitled("Settings"));
}

GdkRectangle workArea(GtkWidget* window)
{
    GdkRectangle area {};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(), gtk_widget_get_window(window)), &area);
    return area;
}

// The bottom of a widget on the screen.
int screenBottom(GtkWidget* widget)
{
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &x, &y);
    int inWindowX = 0;
    int inWindowY = 0;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &inWindowX, &inWindowY);
    return y + inWindowY + gtk_widget_get_allocated_height(widget);
}

class LargeText : public ::testing::Test {
protected:
    void SetUp() override { Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support"); }
    void TearDown() override
    {
        if (window)
            window->close();
        runUntil([] { return settingsWindow() == nullptr; });
    }
    GtkWidget* shown()
    {
        EXPECT_TRUE(runUntil([] { return settingsWindow() && gtk_widget_get_mapped(GTK_WIDGET(settingsWindow())); }));
        GtkWidget* top = GTK_WIDGET(settingsWindow());
        runUntil([] { return !g_main_context_pending(nullptr); });
        return top;
    }
    // Every row title keeps room for a word a line, and the window fits the
    // screen's work area with its buttons.
    void expectReflowedAndFitting(GtkWidget* top)
    {
        ASSERT_GT(gdk_screen_get_resolution(gdk_screen_get_default()), 140.0) << "the text is not scaled";
        const GdkRectangle area = workArea(top);
        int width = 0;
        int height = 0;
        gtk_window_get_size(GTK_WINDOW(top), &width, &height);
        EXPECT_LE(height, area.height);
        EXPECT_LE(width, area.width);
        const auto titles = find(top, [](GtkWidget* widget) {
            return GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && g_strcmp0(gtk_widget_get_name(widget), "title") == 0;
        });
        EXPECT_FALSE(titles.empty());
        for (GtkWidget* title : titles)
            EXPECT_GE(gtk_widget_get_allocated_width(title), 200) << gtk_label_get_text(GTK_LABEL(title));
        GtkWidget* save = named(top, "save");
        ASSERT_TRUE(save && gtk_widget_get_mapped(save));
        EXPECT_LE(screenBottom(save), area.y + area.height);
    }

    TemporaryFolder root;
    std::shared_ptr<SettingsWindow> window;
};

TEST_F(LargeText, TheServerFormReflowsAndFits)
{
    window = ui::openServerSettingsWindow(
        nullptr, std::make_shared<SettingsModel>(), "office-pc.local", [] {}, [] {});
    GtkWidget* top = shown();
    corvala::testing::screenshot("large-text-server-settings");
    expectReflowedAndFitting(top);
    // The sharing switch's long title wraps beside it rather than into a column of letters.
    const auto share = find(top, [](GtkWidget* widget) {
        return GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))).starts_with("Let other computers");
    });
    ASSERT_EQ(share.size(), 1u);
    EXPECT_GE(gtk_widget_get_allocated_width(share.front()), 200);
}

TEST_F(LargeText, AHostedFormTallerThanTheScreenScrollsWithItsButtonsInView)
{
    std::string pem = readFile(std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls/server-first.pem");
    pem = pem.substr(0, pem.find("-----BEGIN PRIVATE KEY"));
    const auto details = Certificates::describe(pem);
    ASSERT_TRUE(details);
    TrustedCertificates store;
    for (int number = 1; number <= 8; ++number)
        ASSERT_TRUE(store.add({ "records" + std::to_string(number) + ".example", details->fingerprint, pem }));
    ASSERT_TRUE(store.save());

    window = ui::openAddressSettingsWindow(
        nullptr, std::make_shared<AddressModel>(), [] {}, [] {});
    GtkWidget* top = shown();
    corvala::testing::screenshot("large-text-address-settings");
    expectReflowedAndFitting(top);

    GtkWidget* scroller = named(top, "form-scroller");
    ASSERT_NE(scroller, nullptr);
    GtkAdjustment* scrolling = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    EXPECT_GT(gtk_adjustment_get_upper(scrolling), gtk_adjustment_get_page_size(scrolling)) << "the sections scroll";

    // A control that takes the focus is scrolled into view.
    const auto removes = find(top, [](GtkWidget* widget) { return g_strcmp0(gtk_widget_get_name(widget), "remove-certificate") == 0; });
    ASSERT_EQ(removes.size(), 8u);
    gtk_widget_grab_focus(removes.back());
    ASSERT_TRUE(runUntil([&] { return gtk_adjustment_get_value(scrolling) > 0; }));
    runUntil([] { return !g_main_context_pending(nullptr); });
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(removes.back(), scroller, 0, 0, &x, &y);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + gtk_widget_get_allocated_height(removes.back()), gtk_widget_get_allocated_height(scroller));
    corvala::testing::screenshot("large-text-address-settings-scrolled");
}

} // namespace
