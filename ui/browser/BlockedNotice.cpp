/*
 * Wraps an info bar that is built once, stays hidden until show() and is reused for later texts.
 * The owner packs widget() into its window.
 */
#include "ui/browser/BlockedNotice.h"

namespace corvala::ui {

BlockedNotice::BlockedNotice()
    : m_bar(GObjectPtr<GtkInfoBar>::sink(GTK_INFO_BAR(gtk_info_bar_new())))
{
    gtk_info_bar_set_message_type(m_bar.get(), GTK_MESSAGE_INFO);
    gtk_info_bar_set_show_close_button(m_bar.get(), TRUE);
    m_label = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_line_wrap(m_label, TRUE);
    gtk_label_set_xalign(m_label, 0);
    gtk_widget_show(GTK_WIDGET(m_label));
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(m_bar.get())), GTK_WIDGET(m_label));
    // The handler holds `this`, so the object must stay at its address while connected.
    m_response = connectSignal(
        m_bar.get(), "response", +[](GtkInfoBar*, int, gpointer data) { static_cast<BlockedNotice*>(data)->hide(); }, this);
    // A show_all on the window would otherwise reveal an empty notice; hence the label is shown by
    // itself above.
    gtk_widget_set_no_show_all(widget(), TRUE);
}

BlockedNotice::~BlockedNotice() = default;

void BlockedNotice::show(const std::string& text)
{
    gtk_label_set_text(m_label, text.c_str());
    gtk_widget_show(widget());
}

void BlockedNotice::hide()
{
    gtk_widget_hide(widget());
}

bool BlockedNotice::isShown() const
{
    // This is the bar's own flag, true even while its window is hidden.
    return gtk_widget_get_visible(widget());
}

std::string BlockedNotice::text() const
{
    return gtk_label_get_text(m_label);
}

} // namespace corvala::ui
