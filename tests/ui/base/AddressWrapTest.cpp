/*
 * Lays out a wrapping label in a window and reads back the lines Pango made, to check what
 * keepAddressesWhole() does to addresses in its text. The function is called once, before the
 * first text is set, and three texts then pass through the same label: a long address, another
 * address at a different place, and a host too long for any line. Widths are measured in the
 * label's own font, so the breaks do not depend on which fonts are installed. Layout happens as
 * the main loop runs, so each text is waited for before its lines are judged.
 */
#include "ui/base/AddressWrap.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace corvala::ui {
namespace {

using testing::runUntil;

// A fresh layout has no width set and so does not wrap; it takes the label's font, which makes the
// result comparable with the label's own lines.
int textWidth(GtkWidget* label, const std::string& text)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(label, text.c_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// start_index and length count bytes, which is what the pointer arithmetic on the UTF-8 text
// needs. The lines belong to the label's layout and may go when it changes, so their text is
// copied. A space at the end of a line is kept.
std::vector<std::string> lines(GtkLabel* label)
{
    PangoLayout* layout = gtk_label_get_layout(label);
    const char* text = pango_layout_get_text(layout);
    std::vector<std::string> found;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        const auto* part = static_cast<PangoLayoutLine*>(line->data);
        found.emplace_back(text + part->start_index, static_cast<std::size_t>(part->length));
    }
    return found;
}

// The line on which the address begins.
std::string addressLine(GtkLabel* label)
{
    for (const auto& line : lines(label)) {
        if (line.find("https://") != std::string::npos)
            return line;
    }
    return {};
}

// Used in failure messages, where the brackets make a space at a line's end visible.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts)
        text += "[" + part + "]";
    return text;
}

// A label just wide enough for the words and the scheme before the host,
// and too narrow for the host besides: left alone, Pango ends the line
// right after "https://".
void narrowFor(GtkWidget* label, const std::string& words, const std::string& host)
{
    // Halfway between the two widths: if the words with the scheme take 200 pixels and the host
    // brings them to 340, the label gets 270, enough for the first and too little for the second.
    const int width = (textWidth(label, words + "https://") + textWidth(label, words + "https://" + host)) / 2;
    gtk_widget_set_size_request(label, width, -1);
}

TEST(AddressWrap, AnAddressBeginsItsLineWithItsSchemeAndHostAndFollowsTheLabelsText)
{
    const std::string words = "Corvala does not open ";
    const std::string host = "books.corvala.example";
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // This mode breaks inside a word only when the word does not fit on a line, which the overlong
    // host at the end relies on.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // Keeps the label's natural width small, so that the width requested by narrowFor() decides
    // and not the length of the text.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    narrowFor(label, words, host);
    gtk_container_add(GTK_CONTAINER(window), label);
    // An attribute of the label's own stays beside the address's.
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes over the attribute, and the label keeps its own reference to the list, so
    // only the list is released here.
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    keepAddressesWhole(GTK_LABEL(label));
    gtk_label_set_text(GTK_LABEL(label), (words + "https://" + host + "/a/long/path/to/a/page: only its own pages").c_str());
    gtk_widget_show_all(window);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(label) && lines(GTK_LABEL(label)).size() > 2; }));

    // The slash after the host shows that the host stands complete on the line where the scheme
    // begins.
    EXPECT_NE(addressLine(GTK_LABEL(label)).find("https://" + host + "/"), std::string::npos) << joined(lines(GTK_LABEL(label)));
    EXPECT_EQ(lines(GTK_LABEL(label)).front(), words) << joined(lines(GTK_LABEL(label)));
    // The iterator starts at the range that begins with the first byte, which an underline over
    // the whole text covers.
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(gtk_label_get_attributes(GTK_LABEL(label)));
    EXPECT_NE(pango_attr_iterator_get(iterator, PANGO_ATTR_UNDERLINE), nullptr) << "the label's own attribute was lost";
    pango_attr_iterator_destroy(iterator);

    // A later text is kept whole too, at its own place.
    const std::string others = "Other computers open ";
    narrowFor(label, others, host);
    gtk_label_set_text(GTK_LABEL(label), (others + "https://" + host + ".").c_str());
    // The earlier text had more than one line as well, so the count alone could not tell that the
    // new text is laid out.
    ASSERT_TRUE(
        runUntil([&] { return lines(GTK_LABEL(label)).front().find("Other") != std::string::npos && lines(GTK_LABEL(label)).size() > 1; }));
    EXPECT_EQ(lines(GTK_LABEL(label)).back(), "https://" + host + ".") << joined(lines(GTK_LABEL(label)));

    // A host longer than the line still wraps inside the label's width,
    // rather than widening it.
    const std::string longHost = "a-very-long-host-name-of-the-company-in-its-own-words.books.corvala.example";
    gtk_label_set_text(GTK_LABEL(label), ("Open https://" + longHost + "/ now").c_str());
    ASSERT_TRUE(runUntil(
        [&] { return std::string(pango_layout_get_text(gtk_label_get_layout(GTK_LABEL(label)))).find("company") != std::string::npos; }));
    EXPECT_GT(lines(GTK_LABEL(label)).size(), 2u) << joined(lines(GTK_LABEL(label)));
    // Each line is measured by itself against the width the label really got. Sizes are rounded to
    // whole pixels, hence the one to spare.
    for (const auto& line : lines(GTK_LABEL(label)))
        EXPECT_LE(textWidth(label, line), gtk_widget_get_allocated_width(label) + 1) << line;
    gtk_widget_destroy(window);
}

} // namespace
} // namespace corvala::ui
