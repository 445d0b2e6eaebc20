/*
 * Keeps one panel over a window's page and moves it between five states by rewriting the same few
 * widgets: a spinner, two lines of text and two buttons. The methods busy, problem, untrusted,
 * notResponding and signIn set the texts, store or drop the callbacks in m_retry and m_trust,
 * choose which parts are visible, and end in show(), which places the focus by what is visible at
 * that point. The first button runs m_retry and the second m_trust, whatever their labels say.
 * Mouse and key events that reach the panel stop there, except key presses with Control, which go
 * on to the window.
 */
#include "ui/browser/CoverView.h"

#include "core/base/Translation.h"
#include "ui/base/Accessibility.h"
#include "ui/base/AddressWrap.h"
#include "ui/base/Appearance.h"
#include "ui/base/ProcessState.h"

#include <utility>

namespace corvala::ui {

namespace {

// N_ only marks the text for the translators; the constructor translates it with tr() when a cover
// is made.
constexpr const char* startingText = N_("Starting Corvala");

// The light, dark and high-contrast classes are put on the panel by applyAppearance(). Buttons are
// restyled for the ordinary dark case alone; in light and high contrast they keep the theme's
// look.
const char* coverCSS = R"css(
.corvala-cover-text { font-size: 15pt; }
.corvala-cover-detail { font-size: 11pt; }
.corvala-cover.light:not(.high-contrast) .corvala-cover-text, .corvala-cover.light:not(.high-contrast) spinner { color: rgba(0, 0, 0, 0.62); }
.corvala-cover.dark:not(.high-contrast) .corvala-cover-text, .corvala-cover.dark:not(.high-contrast) spinner { color: rgba(255, 255, 255, 0.62); }
.corvala-cover.light:not(.high-contrast) .corvala-cover-detail { color: rgba(0, 0, 0, 0.6); }
.corvala-cover.dark:not(.high-contrast) .corvala-cover-detail { color: rgba(255, 255, 255, 0.58); }
.corvala-cover.dark:not(.high-contrast) button.corvala-cover-button { background-image: none; background-color: rgba(255, 255, 255, 0.12); color: rgba(255, 255, 255, 0.85);
    border-color: rgba(255, 255, 255, 0.18); box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; }
.corvala-cover.dark:not(.high-contrast) button.corvala-cover-button:hover { background-color: rgba(255, 255, 255, 0.18); }
.corvala-cover.dark:not(.high-contrast) button.corvala-cover-button:active { background-color: rgba(255, 255, 255, 0.24); }
.corvala-cover.high-contrast.light .corvala-cover-text, .corvala-cover.high-contrast.light .corvala-cover-detail { color: black; }
.corvala-cover.high-contrast.dark .corvala-cover-text, .corvala-cover.high-contrast.dark .corvala-cover-detail { color: white; }
)css";

} // namespace

void CoverView::installStyle()
{
    installStyleOnce("corvala-cover", coverCSS);
}

// Builds the tree once: event box, centred column, then spinner, status, detail and the row of
// buttons. The cover starts out visible and spinning, which matches the initial State::Busy, and
// onShownChanged hears nothing of it as no one can have set it yet.
CoverView::CoverView()
{
    installStyle();
    // Sinking the floating reference makes m_root an owner; the other widget members are plain
    // pointers into its tree.
    m_root = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
    GtkWidget* root = m_root.get();
    // A window of its own lets the panel catch events over its whole area. It stays below its
    // children, so that the buttons still get their clicks first.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(root), TRUE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(root), FALSE);
    gtk_widget_set_app_paintable(root, TRUE);
    // Focusable for now, as no button shows yet; show() decides this anew for each state.
    gtk_widget_set_can_focus(root, TRUE);
    gtk_widget_add_events(root,
        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK
            | GDK_KEY_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_widget_set_halign(root, GTK_ALIGN_FILL);
    gtk_widget_set_valign(root, GTK_ALIGN_FILL);
    gtk_style_context_add_class(gtk_widget_get_style_context(root), "corvala-cover");
    // The window shows its children with show_all; the cover decides itself
    // which of its parts are visible.
    gtk_widget_set_no_show_all(root, TRUE);

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(stack, GTK_ALIGN_FILL);
    // The text never runs closer than 24 points to either edge.
    gtk_widget_set_margin_start(stack, 24);
    gtk_widget_set_margin_end(stack, 24);

    m_spinner = gtk_spinner_new();
    gtk_widget_set_size_request(m_spinner, 32, 32);
    gtk_widget_set_halign(m_spinner, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(m_spinner, TRUE);

    // Each new status is spoken as it comes, wherever the focus is.
    m_label = liveLabelNew(tr(startingText).c_str());
    // Justification only lines up the wrapped lines with each other; the xalign of 0.5 below
    // centres the block in a label that fills the width.
    gtk_label_set_justify(GTK_LABEL(m_label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(m_label), PANGO_WRAP_WORD_CHAR);
    keepAddressesWhole(GTK_LABEL(m_label));
    gtk_label_set_lines(GTK_LABEL(m_label), -1);
    gtk_label_set_xalign(GTK_LABEL(m_label), 0.5);
    gtk_label_set_selectable(GTK_LABEL(m_label), FALSE);
    gtk_widget_set_halign(m_label, GTK_ALIGN_FILL);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_label), "corvala-cover-text");

    // A path in the second line may be long and without spaces; it wraps
    // anywhere rather than widen the window.
    m_detail = gtk_label_new(nullptr);
    gtk_label_set_justify(GTK_LABEL(m_detail), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(m_detail), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(m_detail), PANGO_WRAP_WORD_CHAR);
    keepAddressesWhole(GTK_LABEL(m_detail));
    gtk_label_set_xalign(GTK_LABEL(m_detail), 0.5);
    gtk_widget_set_halign(m_detail, GTK_ALIGN_FILL);
    gtk_widget_set_no_show_all(m_detail, TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_detail), "corvala-cover-detail");

    // The label is only a first value: each state that shows this button sets its own.
    m_button = gtk_button_new_with_label(tr("Try Again").c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(m_button), "corvala-cover-button");
    gtk_widget_set_halign(m_button, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(m_button, TRUE);
    m_trustButton = gtk_button_new_with_label(tr("Trust This Certificate").c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(m_trustButton), "corvala-cover-button");
    gtk_widget_set_no_show_all(m_trustButton, TRUE);
    // Kept as a member because shownButtons() walks this row to learn what Tab can reach. The row
    // itself stays visible; its buttons come and go.
    m_buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    GtkWidget* buttons = m_buttons;
    gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(buttons), m_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), m_trustButton, FALSE, FALSE, 0);
    gtk_widget_show(buttons);

    gtk_box_pack_start(GTK_BOX(stack), m_spinner, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stack), m_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stack), m_detail, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stack), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(root), stack);
    gtk_widget_show(stack);
    gtk_widget_show(m_label);
    gtk_widget_show(m_spinner);
    gtk_spinner_start(GTK_SPINNER(m_spinner));
    gtk_widget_show(root);

    m_connections.connect(root, "draw", draw);
    // Key presses are not in this list: keyPressed sorts them, since some work the buttons and
    // some belong to the window.
    for (const char* signal : { "button-press-event", "button-release-event", "scroll-event", "key-release-event", "motion-notify-event" })
        m_connections.connect(root, signal, swallow);
    m_connections.connect(root, "key-press-event", keyPressed);
    m_connections.connect(m_button, "clicked", clicked);
    m_connections.connect(m_trustButton, "clicked", trustClicked);
    // There are no default settings without a default screen; the cover then keeps the appearance
    // it reads just below.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        m_connections.connect(settings, "notify::gtk-application-prefer-dark-theme", appearanceChanged);
        m_connections.connect(settings, "notify::gtk-theme-name", appearanceChanged);
    }
    // Sets m_dark and the style classes before the first draw needs them.
    applyAppearance();
}

CoverView::~CoverView()
{
    // The settings object outlives the cover, and a container may still hold the root widget, so a
    // handler left connected could be called with a pointer to a cover that is gone.
    m_connections.disconnectAll();
}

// Removes the opposite class before adding the current one, so that the panel never carries light
// and dark together, whichever it had before. The redraw is needed because draw() paints the
// background from m_dark, not from the style sheet.
void CoverView::applyAppearance()
{
    m_dark = prefersDarkAppearance();
    GtkStyleContext* style = gtk_widget_get_style_context(m_root.get());
    gtk_style_context_remove_class(style, m_dark ? "light" : "dark");
    gtk_style_context_add_class(style, m_dark ? "dark" : "light");
    // A high-contrast theme's own colours stay: the softer shades above
    // are for the ordinary themes.
    if (prefersHighContrast())
        gtk_style_context_add_class(style, "high-contrast");
    else
        gtk_style_context_remove_class(style, "high-contrast");
    gtk_widget_queue_draw(m_root.get());
}

// Serves both the dark preference and the theme name. The cover is brought up to date first, so
// that the owner's callback finds it in its new colours.
void CoverView::appearanceChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    self->applyAppearance();
    if (self->onAppearanceChanged)
        self->onAppearanceChanged();
}

gboolean CoverView::draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    const GdkRGBA color = pageColor(self->m_dark);
    cairo_save(cr);
    // The source operator replaces what is already there instead of blending with it. Save and
    // restore keep that operator from the children, which are drawn with the same context.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    gdk_cairo_set_source_rgba(cr, &color);
    cairo_paint(cr);
    cairo_restore(cr);
    // The spinner, text and button draw on top.
    return FALSE;
}

// Returning TRUE ends the event here, so it does not travel on to the containers around the cover.
// A press also asks for the focus, which the panel gets only while it has no button; otherwise the
// focus stays where it was.
gboolean CoverView::swallow(GtkWidget* widget, GdkEvent* event, gpointer)
{
    if (event->type == GDK_BUTTON_PRESS)
        gtk_widget_grab_focus(widget);
    return TRUE;
}

// Takes the keys in order: Return and Space, then movement between buttons, then Control for the
// window; what is left is swallowed. Alt+Left, for example, is no movement here because of its
// modifier, has no Control, and so ends at the last line.
gboolean CoverView::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    // The mask drops the lock keys, so Return with Num Lock or Caps Lock on still counts as Return
    // without modifiers.
    const GdkModifierType modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    const guint key = event->keyval;
    const bool isReturn = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter;
    const bool isSpace = key == GDK_KEY_space || key == GDK_KEY_KP_Space;
    if ((isReturn || isSpace) && !modifiers) {
        // The focused button is pressed, as anywhere else; with none focused
        // Return presses the first one.
        GtkWidget* target = self->focusedButton();
        // Only Return falls back to the first button, and never to the second. Space with no
        // button focused does nothing, but is still swallowed.
        if (!target && isReturn && self->isButtonShown())
            target = self->m_button;
        if (target)
            gtk_widget_activate(target);
        return TRUE;
    }
    // Tab and the arrows go round the cover's own buttons and never leave
    // the cover for the page it hides.
    const bool forward = key == GDK_KEY_Right || key == GDK_KEY_Down || (key == GDK_KEY_Tab && !(modifiers & GDK_SHIFT_MASK));
    // Shift+Tab may arrive as ISO_Left_Tab or as Tab with Shift held, so both are checked.
    const bool backward
        = key == GDK_KEY_Left || key == GDK_KEY_Up || key == GDK_KEY_ISO_Left_Tab || (key == GDK_KEY_Tab && (modifiers & GDK_SHIFT_MASK));
    // Shift is the one modifier allowed here; Control+Tab falls through to the window.
    if ((forward || backward) && !(modifiers & ~GDK_SHIFT_MASK)) {
        self->moveFocus(forward);
        return TRUE;
    }
    // Keys with Control are the window's shortcuts; let the window have them.
    if (modifiers & GDK_CONTROL_MASK)
        return FALSE;
    return TRUE;
}

// Gives the visible buttons in packing order, first button first, which is the order moveFocus()
// follows. Only the list is freed: the widgets belong to the row.
std::vector<GtkWidget*> CoverView::shownButtons() const
{
    std::vector<GtkWidget*> shown;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_buttons));
    for (GList* child = children; child; child = child->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(child->data)))
            shown.push_back(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return shown;
}

GtkWidget* CoverView::focusedButton() const
{
    for (GtkWidget* button : shownButtons()) {
        if (gtk_widget_has_focus(button))
            return button;
    }
    return nullptr;
}

// Goes round at both ends. With two buttons, forward from index 1 gives (1 + 1) % 2 = 0, and
// backward from index 0 gives (0 + 2 - 1) % 2 = 1. With none focused, forward starts at the first
// and backward at the last.
void CoverView::moveFocus(bool forward)
{
    const auto buttons = shownButtons();
    // Needed before the next line too: size() - 1 of an empty list would wrap to a huge index.
    if (buttons.empty())
        return;
    size_t next = forward ? 0 : buttons.size() - 1;
    for (size_t index = 0; index < buttons.size(); ++index) {
        if (gtk_widget_has_focus(buttons[index]))
            next = forward ? (index + 1) % buttons.size() : (index + buttons.size() - 1) % buttons.size();
    }
    gtk_widget_grab_focus(buttons[next]);
}

void CoverView::describe(const std::string& text)
{
    // A screen reader reads the cover's text with whichever of its buttons
    // has the focus, and as the cover's own name when nothing else does.
    setAccessibleName(m_root.get(), text);
    // Both get the text, hidden or not, so the order of describing and showing does not matter.
    for (GtkWidget* button : { m_button, m_trustButton })
        setAccessibleDescription(button, text);
}

// Runs whatever the current state stored in m_retry: try again, show the certificate, wait or open
// the browser.
void CoverView::clicked(GtkButton*, gpointer data)
{
    static_cast<CoverView*>(data)->tryAgain();
}

void CoverView::trustClicked(GtkButton*, gpointer data)
{
    static_cast<CoverView*>(data)->trust();
}

// Drops both callbacks, so that tryAgain() and trust() do nothing while the cover is busy. The
// buttons must be hidden before show(), which then gives the focus to the panel itself.
void CoverView::busy(const std::string& text, const std::string& detail)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    describe(detail.empty() ? text : text + "\n" + detail);
    gtk_label_set_text(GTK_LABEL(m_detail), detail.c_str());
    gtk_widget_set_visible(m_detail, !detail.empty());
    m_retry = nullptr;
    m_trust = nullptr;
    gtk_widget_hide(m_button);
    gtk_widget_hide(m_trustButton);
    gtk_widget_show(m_spinner);
    gtk_spinner_start(GTK_SPINNER(m_spinner));
    m_state = State::Busy;
    show();
}

// An empty retry still shows the button, but pressing it does nothing. The label is set again
// because another state may have left its own on the same button.
void CoverView::problem(const std::string& text, std::function<void()> retry)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    describe(text);
    gtk_label_set_text(GTK_LABEL(m_detail), "");
    gtk_widget_hide(m_detail);
    m_retry = std::move(retry);
    m_trust = nullptr;
    gtk_button_set_label(GTK_BUTTON(m_button), tr("Try Again").c_str());
    gtk_spinner_stop(GTK_SPINNER(m_spinner));
    gtk_widget_hide(m_spinner);
    gtk_widget_show(m_button);
    gtk_widget_hide(m_trustButton);
    m_state = State::Problem;
    show();
}

void CoverView::untrusted(const std::string& text, std::function<void()> showCertificate, std::function<void()> trust)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    describe(text);
    gtk_label_set_text(GTK_LABEL(m_detail), "");
    gtk_widget_hide(m_detail);
    // Return shows the certificate: trusting one is never a key press away.
    m_retry = std::move(showCertificate);
    // The cover does not change by itself when either button is pressed; what follows is up to the
    // callbacks.
    m_trust = std::move(trust);
    gtk_button_set_label(GTK_BUTTON(m_button), tr("Show Certificate").c_str());
    gtk_button_set_label(GTK_BUTTON(m_trustButton), tr("Trust This Certificate").c_str());
    gtk_spinner_stop(GTK_SPINNER(m_spinner));
    gtk_widget_hide(m_spinner);
    gtk_widget_show(m_button);
    gtk_widget_show(m_trustButton);
    m_state = State::Untrusted;
    show();
}

// Uses the same two slots as untrusted(): m_retry holds the waiting and m_trust the reload, so
// trust() here reloads.
void CoverView::notResponding(const std::string& text, std::function<void()> wait, std::function<void()> reload)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    describe(text);
    gtk_label_set_text(GTK_LABEL(m_detail), "");
    gtk_widget_hide(m_detail);
    // Return waits: ending the page's work is never a key press away.
    m_retry = std::move(wait);
    m_trust = std::move(reload);
    gtk_button_set_label(GTK_BUTTON(m_button), tr("Wait").c_str());
    gtk_button_set_label(GTK_BUTTON(m_trustButton), tr("Reload").c_str());
    gtk_spinner_stop(GTK_SPINNER(m_spinner));
    gtk_widget_hide(m_spinner);
    gtk_widget_show(m_button);
    gtk_widget_show(m_trustButton);
    m_state = State::NotResponding;
    show();
}

void CoverView::signIn(
    const std::string& text, const std::string& detail, std::function<void()> openInBrowser, std::function<void()> signInHere)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    describe(detail.empty() ? text : text + "\n" + detail);
    gtk_label_set_text(GTK_LABEL(m_detail), detail.c_str());
    gtk_widget_set_visible(m_detail, !detail.empty());
    // Return opens the browser: letting another site into the window is
    // never a key press away.
    m_retry = std::move(openInBrowser);
    m_trust = std::move(signInHere);
    gtk_button_set_label(GTK_BUTTON(m_button), tr("Open in Browser").c_str());
    gtk_button_set_label(GTK_BUTTON(m_trustButton), tr("Sign In Here").c_str());
    gtk_spinner_stop(GTK_SPINNER(m_spinner));
    gtk_widget_hide(m_spinner);
    gtk_widget_show(m_button);
    // Without a way to sign in here the second button stays hidden, and Tab and the arrows stay on
    // the first.
    gtk_widget_set_visible(m_trustButton, static_cast<bool>(m_trust));
    m_state = State::SignIn;
    show();
}

// Called alone, it brings back the last state as it was. The focus is placed on each call, even
// when the cover was already up, so a new state moves it from the second button back to the first.
void CoverView::show()
{
    // Read before the widget is shown, so that the owner is told of a change and not of every new
    // state.
    const bool wasShown = isShown();
    gtk_widget_show(m_root.get());
    if (onShownChanged && !wasShown)
        onShownChanged(true);
    // Keys go to the cover (Return to its button), never to the page. The
    // panel itself takes the focus only while it has no button, so that Tab
    // never lands on something that is no control.
    gtk_widget_set_can_focus(m_root.get(), !isButtonShown());
    if (isButtonShown())
        gtk_widget_grab_focus(m_button);
    else
        gtk_widget_grab_focus(m_root.get());
}

// Leaves texts, callbacks and m_state alone: state() and text() go on giving the last ones while
// the cover is hidden.
void CoverView::hide()
{
    const bool wasShown = isShown();
    gtk_widget_hide(m_root.get());
    if (onShownChanged && wasShown)
        onShownChanged(false);
}

bool CoverView::isShown() const
{
    return gtk_widget_get_visible(m_root.get());
}

std::string CoverView::text() const
{
    return gtk_label_get_text(GTK_LABEL(m_label));
}

std::string CoverView::detail() const
{
    return gtk_widget_get_visible(m_detail) ? gtk_label_get_text(GTK_LABEL(m_detail)) : "";
}

// Tells of the spinner's own flags, so it can be true while the whole cover is hidden in the busy
// state.
bool CoverView::isSpinning() const
{
    gboolean active = FALSE;
    g_object_get(m_spinner, "active", &active, nullptr);
    return gtk_widget_get_visible(m_spinner) && active;
}

// Asking for the first button is enough: no state shows the second without it.
bool CoverView::isButtonShown() const
{
    return gtk_widget_get_visible(m_button);
}

void CoverView::tryAgain()
{
    if (!m_retry)
        return;
    // The callback may replace the stored one (a new problem); run a copy.
    auto retry = m_retry;
    retry();
}

// Does nothing in the busy and problem states, which clear m_trust.
void CoverView::trust()
{
    if (!m_trust)
        return;
    // A copy, as in tryAgain(): the callback may put the cover in another state, which replaces
    // m_trust while it still runs.
    auto trust = m_trust;
    trust();
}

} // namespace corvala::ui
