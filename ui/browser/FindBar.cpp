#include "ui/browser/FindBar.h"

#include "core/base/Translation.h"
#include "ui/base/Accessibility.h"
#include "ui/base/Appearance.h"

namespace corvala::ui {

namespace {

constexpr guint32 findOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

FindInPage::FieldKey fieldKey(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return FindInPage::FieldKey::Return;
    case GDK_KEY_Escape:
        return FindInPage::FieldKey::Escape;
    default:
        return FindInPage::FieldKey::Other;
    }
}

GtkWidget* iconButton(const char* icon, const char* tooltip)
{
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_widget_set_can_focus(button, FALSE);
    setAccessibleName(button, tooltip);
    return button;
}

// GtkSearchBar makes its close button itself and gives it no name: a screen
// reader would call it "button".
GtkWidget* closeButtonOf(GtkWidget* widget)
{
    if (GTK_IS_BUTTON(widget) && !GTK_IS_TOGGLE_BUTTON(widget)) {
        GtkWidget* image = gtk_button_get_image(GTK_BUTTON(widget));
        if (!image)
            image = gtk_bin_get_child(GTK_BIN(widget));
        const char* icon = nullptr;
        if (image && GTK_IS_IMAGE(image))
            gtk_image_get_icon_name(GTK_IMAGE(image), &icon, nullptr);
        if (g_strcmp0(icon, "window-close-symbolic") == 0)
            return widget;
    }
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer data) {
            auto* result = static_cast<GtkWidget**>(data);
            if (!*result)
                *result = closeButtonOf(child);
        },
        &found);
    return found;
}

} // namespace

FindBar::FindBar(WebKitWebView* webView)
    : m_webView(webView)
    , m_controller(webkit_web_view_get_find_controller(webView))
{
    m_bar = GObjectPtr<GtkWidget>::sink(gtk_search_bar_new());
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(m_bar.get()), TRUE);

    m_entry = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(m_entry), tr("Find in Page").c_str());
    gtk_entry_set_width_chars(GTK_ENTRY(m_entry), 30);
    // The count is spoken as it changes, and read with the field.
    m_label = liveLabelNew();
    markSecondaryText(m_label);
    // Room for "999 of 1000" without the bar jumping as the count changes.
    gtk_label_set_width_chars(GTK_LABEL(m_label), 12);
    gtk_label_set_xalign(GTK_LABEL(m_label), 0);
    m_previousButton = iconButton("go-up-symbolic", tr("Find Previous").c_str());
    m_nextButton = iconButton("go-down-symbolic", tr("Find Next").c_str());

    // The arrows sit against the field as one linked group, as in GNOME's own find bars.
    GtkWidget* linked = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(linked), GTK_STYLE_CLASS_LINKED);
    gtk_box_pack_start(GTK_BOX(linked), m_entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(linked), m_previousButton, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(linked), m_nextButton, FALSE, FALSE, 0);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_pack_start(GTK_BOX(row), linked, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), m_label, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_bar.get()), row);
    // The field is not connected to the bar: the bar would empty it on
    // closing, and its text is to stay for the next time.
    gtk_widget_show_all(row);
    gtk_widget_show(m_bar.get());
    setAccessibleName(m_entry, tr("Find in Page"));
    setDescribedBy(m_entry, m_label);
    if (GtkWidget* closeButton = closeButtonOf(m_bar.get()))
        setAccessibleName(closeButton, tr("Close"));

    m_connections.connect(m_entry, "search-changed", textChanged);
    m_connections.connect(m_entry, "key-press-event", keyPressed);
    m_connections.connect(m_previousButton, "clicked", previousClicked);
    m_connections.connect(m_nextButton, "clicked", nextClicked);
    m_connections.connect(m_bar.get(), "notify::search-mode-enabled", modeChanged);
    m_connections.connect(m_controller, "failed-to-find-text", failedToFindText);
    m_connections.connect(m_controller, "counted-matches", countedMatches);
    showLabel();
}

FindBar::~FindBar()
{
    m_connections.disconnectAll();
}

bool FindBar::isOpen() const
{
    return gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(m_bar.get()));
}

void FindBar::open()
{
    if (!isOpen()) {
        gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar.get()), TRUE);
        // The previous text waits, selected, to be typed over or searched
        // for again with Return. Searching at once would select its match
        // in the page, and the page's selection takes the field's away.
        m_searched = false;
        m_matches.reset();
        showLabel();
    }
    gtk_widget_grab_focus(m_entry);
    gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
}

void FindBar::close()
{
    if (isOpen())
        gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar.get()), FALSE);
}

void FindBar::next()
{
    step(true);
}

void FindBar::previous()
{
    step(false);
}

void FindBar::step(bool forward)
{
    if (!isOpen())
        open();
    if (!m_searched) {
        search();
        return;
    }
    if (m_matches.text().empty())
        return;
    if (forward) {
        webkit_find_controller_search_next(m_controller);
        m_matches.next();
    } else {
        webkit_find_controller_search_previous(m_controller);
        m_matches.previous();
    }
    showLabel();
}

void FindBar::pageLoaded()
{
    m_matches.reset();
    if (isOpen() && m_searched)
        search();
    else
        showLabel();
}

std::string FindBar::label() const
{
    return gtk_label_get_text(GTK_LABEL(m_label));
}

std::string FindBar::text() const
{
    return gtk_entry_get_text(GTK_ENTRY(m_entry));
}

void FindBar::search()
{
    const std::string text = this->text();
    m_searched = true;
    m_matches.search(text);
    showLabel();
    if (text.empty()) {
        webkit_find_controller_search_finish(m_controller);
        return;
    }
    // The engine searches on from the page's selection; without one it
    // starts at the top, so that the first match it moves to is the first of
    // the count and the place kept here is the engine's. The script runs in
    // a world of its own, apart from the page's scripts, and the engine
    // handles it before the search asked for after it.
    webkit_web_view_evaluate_javascript(
        m_webView, "getSelection().removeAllRanges()", -1, "corvala-find", nullptr, nullptr, nullptr, nullptr);
    webkit_find_controller_search(m_controller, text.c_str(), findOptions, FindInPage::maximumCount);
    webkit_find_controller_count_matches(m_controller, text.c_str(), findOptions, FindInPage::maximumCount);
}

void FindBar::showLabel()
{
    gtk_label_set_text(GTK_LABEL(m_label), m_matches.label().c_str());
    const bool none = m_matches.total() == 0u;
    GtkStyleContext* style = gtk_widget_get_style_context(m_entry);
    if (none)
        gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
    else
        gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
    const bool canMove = m_matches.total() && *m_matches.total() > 0;
    gtk_widget_set_sensitive(m_previousButton, canMove);
    gtk_widget_set_sensitive(m_nextButton, canMove);
}

void FindBar::textChanged(GtkSearchEntry*, gpointer data)
{
    auto* self = static_cast<FindBar*>(data);
    if (self->isOpen())
        self->search();
}

gboolean FindBar::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<FindBar*>(data);
    const bool shift = event->state & GDK_SHIFT_MASK;
    switch (FindInPage::actionForKey(fieldKey(event->keyval), shift)) {
    case FindInPage::FieldAction::Next:
        self->next();
        return TRUE;
    case FindInPage::FieldAction::Previous:
        self->previous();
        return TRUE;
    case FindInPage::FieldAction::Close:
        self->close();
        return TRUE;
    case FindInPage::FieldAction::None:
        break;
    }
    return FALSE;
}

void FindBar::nextClicked(GtkButton*, gpointer data)
{
    static_cast<FindBar*>(data)->next();
}

void FindBar::previousClicked(GtkButton*, gpointer data)
{
    static_cast<FindBar*>(data)->previous();
}

void FindBar::modeChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<FindBar*>(data);
    if (self->isOpen())
        return;
    // Closed by Escape, by the close button or by the window: the
    // highlights go with the bar, and the text stays for the next time.
    webkit_find_controller_search_finish(self->m_controller);
    if (self->onClosed)
        self->onClosed();
}

void FindBar::failedToFindText(WebKitFindController*, gpointer data)
{
    auto* self = static_cast<FindBar*>(data);
    self->m_matches.notFound();
    self->showLabel();
}

void FindBar::countedMatches(WebKitFindController*, guint count, gpointer data)
{
    auto* self = static_cast<FindBar*>(data);
    // The engine answers in the order it was asked, so the last count is
    // the current text's; an earlier one shows only until that arrives.
    self->m_matches.counted(count);
    self->showLabel();
}

} // namespace corvala::ui
