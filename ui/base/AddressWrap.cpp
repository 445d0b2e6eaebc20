#include "ui/base/AddressWrap.h"

#include "core/base/AddressBreaks.h"

#include <cstring>
#include <vector>

namespace corvala::ui {

namespace {

constexpr const char* followedKey = "corvala-keeps-addresses-whole";

gboolean isAddressAttribute(PangoAttribute* attribute, gpointer)
{
    return attribute->klass->type == PANGO_ATTR_ALLOW_BREAKS || attribute->klass->type == PANGO_ATTR_INSERT_HYPHENS;
}

void insert(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end)
{
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

// Turning breaks off over the whole scheme and host would also take away
// the character wrap that a host too long for the line needs, and the label
// would widen its window instead. So only the places where Pango itself
// would end a line (after "//", after a hyphen) are closed, each by a
// no-break span over the characters on both of its sides.
void closeLineBreaks(GtkLabel* label, const char* text, const std::vector<AddressBreaks::Address>& addresses, PangoAttrList* list)
{
    const int bytes = static_cast<int>(std::strlen(text));
    const int characters = g_utf8_strlen(text, bytes);
    std::vector<PangoLogAttr> breaks(static_cast<std::size_t>(characters) + 1);
    PangoLanguage* language = pango_context_get_language(gtk_widget_get_pango_context(GTK_WIDGET(label)));
    pango_get_log_attrs(text, bytes, -1, language, breaks.data(), characters + 1);
    for (const auto& address : addresses) {
        insert(list, pango_attr_insert_hyphens_new(FALSE), address.whole.start, address.whole.end);
        const char* previous = text;
        int index = 0;
        for (const char* at = text; *at; previous = at, at = g_utf8_next_char(at), ++index) {
            const auto offset = static_cast<std::size_t>(at - text);
            if (offset <= address.kept.start)
                continue;
            if (offset >= address.kept.end)
                break;
            if (breaks[static_cast<std::size_t>(index)].is_line_break)
                insert(list, pango_attr_allow_breaks_new(FALSE), static_cast<std::size_t>(previous - text),
                    static_cast<std::size_t>(g_utf8_next_char(at) - text));
        }
    }
}

void apply(GtkLabel* label)
{
    const char* text = gtk_label_get_text(label);
    const auto addresses = AddressBreaks::find(text ? text : "");
    PangoAttrList* current = gtk_label_get_attributes(label);
    PangoAttrList* list = current ? pango_attr_list_copy(current) : pango_attr_list_new();
    PangoAttrList* earlier = pango_attr_list_filter(list, isAddressAttribute, nullptr);
    if (addresses.empty() && !earlier) {
        pango_attr_list_unref(list);
        return;
    }
    if (earlier)
        pango_attr_list_unref(earlier);
    if (!addresses.empty())
        closeLineBreaks(label, text, addresses, list);
    gtk_label_set_attributes(label, list);
    pango_attr_list_unref(list);
}

} // namespace

void keepAddressesWhole(GtkLabel* label)
{
    if (!g_object_get_data(G_OBJECT(label), followedKey)) {
        g_object_set_data(G_OBJECT(label), followedKey, GINT_TO_POINTER(1));
        // The handler holds nothing but the label, and goes with it.
        g_signal_connect(label, "notify::label", G_CALLBACK(+[](GtkLabel* changed, GParamSpec*, gpointer) { apply(changed); }), nullptr);
    }
    apply(label);
}

} // namespace corvala::ui
