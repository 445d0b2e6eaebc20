#include "core/browser/SavedFrame.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"
#include "ui/browser/BrowserWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace corvala;
using namespace corvala::testing;

namespace {

// This suite's X server has a 1024x700 screen (tests/CMakeLists.txt), where
// the default 1280x860 window would run off both edges.
TEST(SmallScreen, TheFirstWindowFitsTheWorkArea)
{
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_TRUE(monitor);
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    ASSERT_LT(area.width, SavedFrame::defaultSize.width);
    ASSERT_LT(area.height, SavedFrame::defaultSize.height);

    auto window = ui::BrowserWindow::create();
    window->center();
    window->showWindow();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
    int width = 0, height = 0;
    gtk_window_get_size(window->window(), &width, &height);
    const auto expected = SavedFrame::firstWindowSize({ area.width, area.height });
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_LE(width, area.width);
    EXPECT_LE(height, area.height);
    // Centred, it stands wholly on the screen.
    int x = 0, y = 0;
    ASSERT_TRUE(runUntil([&] {
        gtk_window_get_position(window->window(), &x, &y);
        return x > 0 && y > 0;
    }));
    EXPECT_LE(x + width, area.x + area.width);
    EXPECT_LE(y + height, area.y + area.height);
    screenshot("small-screen-first-window");
}

} // namespace
