/*
 * Builds a GTK info bar once and reuses it for one question after another. ask() fills in the text
 * and the tick and shows the bar. A press on a button, or on the close button, arrives in
 * responded(), which reads the tick, hides the bar and hands the answer to onAnswer.
 */
#include "ui/browser/PermissionBar.h"

#include "core/base/Translation.h"

namespace corvala::ui {

namespace {

// Positive, because GTK's own response ids are negative: the close button sends
// GTK_RESPONSE_CLOSE, -7, which matches neither and so counts as not allowed.
enum Response {
    Block = 1,
    Allow = 2,
};

} // namespace

PermissionBar::PermissionBar()
{
    m_bar = GObjectPtr<GtkWidget>::sink(gtk_info_bar_new());
    gtk_widget_set_name(m_bar.get(), "permission-bar");
    GtkInfoBar* bar = GTK_INFO_BAR(m_bar.get());
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_QUESTION);
    gtk_info_bar_set_show_close_button(bar, TRUE);
    m_label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_label), 0);
    m_remember = gtk_check_button_new_with_mnemonic(tr("_Remember for this site").c_str());
    GtkWidget* content = gtk_info_bar_get_content_area(bar);
    gtk_box_set_spacing(GTK_BOX(content), 12);
    gtk_box_pack_start(GTK_BOX(content), m_label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), m_remember, FALSE, FALSE, 0);
    m_block = gtk_info_bar_add_button(bar, tr("_Block").c_str(), Block);
    m_allow = gtk_info_bar_add_button(bar, tr("_Allow").c_str(), Allow);
    gtk_widget_show(m_label);
    gtk_widget_show(m_remember);
    // GtkInfoBar's revealer would otherwise keep its room while hidden.
    gtk_widget_set_no_show_all(m_bar.get(), TRUE);
    m_response = connectSignal(m_bar.get(), "response", responded, this);
}

void PermissionBar::ask(const std::string& question, bool rememberByDefault)
{
    gtk_label_set_text(GTK_LABEL(m_label), question.c_str());
    // Set anew for each question, so a tick left from the last one does not carry over.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_remember), rememberByDefault);
    gtk_widget_show(m_bar.get());
    gtk_info_bar_set_revealed(GTK_INFO_BAR(m_bar.get()), TRUE);
}

void PermissionBar::hide()
{
    gtk_widget_hide(m_bar.get());
}

bool PermissionBar::isShown() const
{
    return gtk_widget_get_visible(m_bar.get());
}

std::string PermissionBar::question() const
{
    return gtk_label_get_text(GTK_LABEL(m_label));
}

void PermissionBar::responded(GtkInfoBar*, int response, gpointer data)
{
    auto* self = static_cast<PermissionBar*>(data);
    const bool allow = response == Allow;
    // Closing the bar is no decision to keep.
    const bool remember = (response == Allow || response == Block) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(self->m_remember));
    // Hidden before the callback, which may call ask() for the next question; hiding afterwards
    // would take that one off the screen.
    self->hide();
    if (self->onAnswer)
        self->onAnswer(allow, remember);
}

} // namespace corvala::ui
