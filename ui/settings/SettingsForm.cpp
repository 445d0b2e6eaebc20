#include "ui/settings/SettingsForm.h"

#include "ui/settings/FormParts.h"

#include <handy.h>

#include <algorithm>

namespace corvala::ui {

SettingsForm::SettingsForm(std::shared_ptr<Observable> model, int width, std::function<void()> onSave, std::function<void()> onCancel)
    : m_model(std::move(model))
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
    m_root = GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    m_scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_name(m_scroller, "form-scroller");
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // The window takes the sections' whole height until the screen's limit
    // (fitHeight); past it the sections scroll and the buttons stay in view.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(m_scroller), TRUE);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(m_scroller), TRUE);
    gtk_widget_set_vexpand(m_scroller, TRUE);

    m_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(m_content, width, -1);
    // A clamp keeps the natural width at the given width, so that long row
    // titles wrap instead of widening the window.
    GtkWidget* clamp = hdy_clamp_new();
    hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), width);
    hdy_clamp_set_tightening_threshold(HDY_CLAMP(clamp), width);
    gtk_container_add(GTK_CONTAINER(clamp), m_content);
    gtk_container_add(GTK_CONTAINER(m_scroller), clamp);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(m_scroller)); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    // A control that takes the focus is scrolled into view.
    gtk_container_set_focus_vadjustment(GTK_CONTAINER(m_content), gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(m_scroller)));
    gtk_container_add(GTK_CONTAINER(m_root.get()), m_scroller);
}

SettingsForm::~SettingsForm()
{
    m_connections.disconnectAll();
    if (m_token)
        m_model->unobserve(*m_token);
}

void SettingsForm::addSection(GtkWidget* section)
{
    gtk_container_add(GTK_CONTAINER(m_content), section);
}

void SettingsForm::addControl(GtkWidget* control)
{
    m_controls.push_back(control);
}

void SettingsForm::finish(const char* saveTitle)
{
    m_problem = FormParts::problemLine();
    gtk_container_add(GTK_CONTAINER(m_root.get()), m_problem);
    gtk_container_add(GTK_CONTAINER(m_root.get()), FormParts::buttonRow(saveTitle, &m_cancel, &m_save));

    redraw();
    m_connections.connect(m_save, "clicked", saveClicked);
    m_connections.connect(m_cancel, "clicked", cancelClicked);
    m_connections.connect(m_root.get(), "destroy", destroyed);
    m_connections.connect(m_root.get(), "key-press-event", keyPressed);
    // Told after the model stored the change, so the redraw reads the new
    // value at once: one redraw for each change.
    m_token = m_model->observe([this] {
        if (!m_detached)
            redraw();
    });
}

std::vector<GtkWidget*> SettingsForm::focusChain() const
{
    std::vector<GtkWidget*> chain = m_controls;
    chain.push_back(m_cancel);
    chain.push_back(m_save);
    return chain;
}

void SettingsForm::fitHeight(int height)
{
    // Room for the problem line and the buttons, which stay below the
    // scrolling part, and for the window's title bar.
    constexpr int belowAndAbove = 180;
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(m_scroller), std::max(160, height - belowAndAbove));
}

void SettingsForm::showFormProblem(const std::string* problem)
{
    FormParts::showProblem(m_problem, problem);
}

void SettingsForm::saveClicked(GtkButton*, gpointer data)
{
    // The save may close the window, and the window owns this form.
    const auto form = static_cast<SettingsForm*>(data)->shared_from_this();
    if (form->m_onSave)
        form->m_onSave();
    if (form->m_detached)
        return;
    // A refused save takes the user to what it refused; the field's
    // description, read as it takes the focus, says why.
    if (GtkWidget* field = form->refusedField())
        gtk_widget_grab_focus(field);
}

void SettingsForm::cancelClicked(GtkButton*, gpointer data)
{
    const auto form = static_cast<SettingsForm*>(data)->shared_from_this();
    if (form->m_onCancel)
        form->m_onCancel();
}

void SettingsForm::destroyed(GtkWidget*, gpointer data)
{
    static_cast<SettingsForm*>(data)->detach();
}

void SettingsForm::detach()
{
    m_detached = true;
    m_controls.clear();
    if (m_token)
        m_model->unobserve(*std::exchange(m_token, std::nullopt));
}

bool SettingsForm::mayTakeFocus(GtkWidget* control) const
{
    return gtk_widget_is_visible(control) && gtk_widget_is_sensitive(control) && gtk_widget_get_can_focus(control)
        && gtk_widget_get_mapped(control);
}

gboolean SettingsForm::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* form = static_cast<SettingsForm*>(data);
    if (form->m_detached || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
        return FALSE;
    if (event->keyval == GDK_KEY_ISO_Left_Tab)
        return form->moveFocus(false);
    if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab)
        return form->moveFocus(!(event->state & GDK_SHIFT_MASK));
    return FALSE;
}

// GTK's own Tab order gets caught in the sections' boxed lists (a row and
// its control take turns), so the form keeps the order itself.
bool SettingsForm::moveFocus(bool forward)
{
    const std::vector<GtkWidget*> chain = focusChain();
    if (chain.empty())
        return false;
    GtkWidget* toplevel = gtk_widget_get_toplevel(m_root.get());
    GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    const auto count = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t at = forward ? -1 : count;
    for (std::ptrdiff_t index = 0; index < count; ++index) {
        if (focus && (focus == chain[index] || gtk_widget_is_ancestor(focus, chain[index])))
            at = index;
    }
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        const std::ptrdiff_t next = ((at + (forward ? step : -step)) % count + count) % count;
        if (mayTakeFocus(chain[next])) {
            gtk_widget_grab_focus(chain[next]);
            return true;
        }
    }
    return false;
}

void SettingsForm::focusNextAfter(GtkWidget* control)
{
    const std::vector<GtkWidget*> chain = focusChain();
    const auto found = std::find(chain.begin(), chain.end(), control);
    if (found == chain.end())
        return;
    for (auto next = found + 1; next != chain.end(); ++next) {
        if (mayTakeFocus(*next)) {
            gtk_widget_grab_focus(*next);
            return;
        }
    }
    for (auto before = found; before != chain.begin();) {
        --before;
        if (mayTakeFocus(*before)) {
            gtk_widget_grab_focus(*before);
            return;
        }
    }
}

} // namespace corvala::ui
