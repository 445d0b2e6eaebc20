// Corvala's own quieter texts stay readable: measured on the screen, as the
// X server shows them, each reaches 4.5:1 against its background in the
// light and the dark style, and a high-contrast theme's own colours win.
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

using namespace corvala;
using namespace corvala::testing;

namespace {

// Weighs the three colour bytes into one brightness between 0 for black and 1 for white, since the
// weights add up to 1. It reads exactly three bytes from the pointer, in the order red, green,
// blue.
double luminance(const guchar* pixel)
{
    double sum = 0;
    const double weights[] = { 0.2126, 0.7152, 0.0722 };
    for (int channel = 0; channel < 3; ++channel) {
        const double value = pixel[channel] / 255.0;
        // Screen bytes are not proportional to light, so each channel is made linear before it is
        // weighed. Bytes up to 10 take the straight part (10 / 255 is about 0.039), and from 11 on
        // the power curve applies.
        sum += weights[channel] * (value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double ratio(double a, double b)
{
    // The brighter value goes on top, so the order of the arguments does not matter and the result
    // is at least 1. White against black gives 1.05 / 0.05 = 21, and the added 0.05 keeps the
    // divisor above zero for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast of a widget's text as shown: its background is the colour
// most of its pixels have, its text the colour that stands out most from it.
double shownContrast(GtkWidget* widget)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0;
    // The picture is taken from the toplevel's window, so the widget's corner is first turned into
    // that window's coordinates. Only the size comes from the allocation.
    gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y);
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_get_from_window(gtk_widget_get_window(toplevel), x, y, allocation.width, allocation.height);
    // No picture counts as contrast 0, below every minimum, so a failed capture fails the test
    // rather than passing it.
    if (!pixbuf)
        return 0;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::map<unsigned, int> counts;
    for (int row = 0; row < gdk_pixbuf_get_height(pixbuf); ++row) {
        for (int column = 0; column < gdk_pixbuf_get_width(pixbuf); ++column) {
            // Rows are stepped by the stride, which may be longer than width times channels
            // because of padding.
            const guchar* p = pixels + row * stride + column * channels;
            // The three bytes become one key, so 245, 244, 240 is counted as 0xF5F4F0. An alpha
            // channel, if there is one, is left out.
            ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
        }
    }
    if (counts.empty())
        return 0;
    const auto background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const guchar backgroundPixel[] = { guchar(background >> 16), guchar(background >> 8), guchar(background) };
    // A colour against itself gives 1, so an area of a single colour, such as a label without
    // text, ends here and fails the minimum.
    double best = 1;
    // Smoothed glyph edges are mixtures of text and background and contrast less than the solid
    // strokes, so the largest ratio is the one that stands for the text's colour.
    for (const auto& [colour, count] : counts) {
        const guchar pixel[] = { guchar(colour >> 16), guchar(colour >> 8), guchar(colour) };
        best = std::max(best, ratio(luminance(pixel), luminance(backgroundPixel)));
    }
    return best;
}

struct Style {
    const char* name;
    const char* theme;
    bool dark;
    // 4.5:1 for ordinary text; a high-contrast theme's own colours give 7:1 and more.
    double minimum;
};

// GoogleTest finds this by its name and the argument's type, and then shows a row as "Dark"
// instead of as raw bytes.
void PrintTo(const Style& style, std::ostream* out)
{
    *out << style.name;
}

class Contrast : public BrowserTest, public ::testing::WithParamInterface<Style> {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        GtkSettings* settings = gtk_settings_get_default();
        g_object_set(settings, "gtk-theme-name", GetParam().theme, "gtk-application-prefer-dark-theme", GetParam().dark, nullptr);
    }
    void TearDown() override
    {
        // The settings object is shared by the whole process, so the theme is put back to light
        // Adwaita, a fixed choice and not whatever was set before.
        g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
        BrowserTest::TearDown();
    }
};

TEST_P(Contrast, QuietTextsReachFourAndAHalfToOne)
{
    server.route("/", "<!doctype html><title>Page</title><p>one apple, two apples</p>");
    auto window = openPage("/");
    window->showStatus("Preparing the database", "This is taking longer than usual. The logs may say why: /home/user/logs");
    runFor(std::chrono::milliseconds(300));
    screenshot(std::string("contrast-cover-") + GetParam().name);
    const double status = shownContrast(window->cover().statusLabel());
    EXPECT_GE(status, GetParam().minimum) << "the cover's status";

    GtkWidget* detail = nullptr;
    // The search is held in a std::function so that it can call itself. GTK takes a plain C
    // callback, so the inner lambda captures nothing and gets the function's address as its data.
    // When several mapped labels match, the last one visited is kept.
    std::function<void(GtkWidget*)> findDetail = [&](GtkWidget* widget) {
        if (GTK_IS_LABEL(widget) && widget != window->cover().statusLabel() && gtk_widget_get_mapped(widget))
            detail = widget;
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget),
                +[](GtkWidget* child, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(child); }, &findDetail);
    };
    findDetail(window->cover().widget());
    ASSERT_NE(detail, nullptr);
    EXPECT_GE(shownContrast(detail), GetParam().minimum) << "the cover's second line";

    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    window->find();
    gtk_entry_set_text(GTK_ENTRY(window->findBar().entry()), "apple");
    // The page has the word twice, so the count must read "1 of 2". Waiting for it makes sure that
    // there is text to measure.
    ASSERT_TRUE(runUntil([&] { return window->findBar().label() == "1 of 2"; })) << window->findBar().label();
    runFor(std::chrono::milliseconds(300));
    screenshot(std::string("contrast-find-") + GetParam().name);
    EXPECT_GE(shownContrast(window->findBar().countLabel()), GetParam().minimum) << "the find bar's count";
}

// The high-contrast rows pick their look by theme name alone and leave the dark flag off. The
// names end up in test and screenshot names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Styles, Contrast,
    ::testing::Values(Style { "Light", "Adwaita", false, 4.5 }, Style { "Dark", "Adwaita", true, 4.5 },
        Style { "HighContrast", "HighContrast", false, 7 }, Style { "HighContrastInverse", "HighContrastInverse", false, 7 }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
