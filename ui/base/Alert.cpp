#include "ui/base/Alert.h"

#include "core/base/AccessKeys.h"
#include "core/base/AttachedOwner.h"
#include "ui/base/Accessibility.h"
#include "ui/base/AddressWrap.h"

#include <memory>
#include <utility>

namespace corvala::ui {

namespace {

// Characters per line beyond which an alert's text wraps; about what GNOME's
// own alerts show.
constexpr int widestLine = 60;

void wrapLabels(GtkWidget* area, bool selectableDetail)
{
    GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
    int index = 0;
    for (GList* item = labels; item; item = item->next, ++index) {
        if (!GTK_IS_LABEL(item->data))
            continue;
        GtkLabel* label = GTK_LABEL(item->data);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(label, widestLine);
        keepAddressesWhole(label);
        // The second label is the detail.
        if (index == 1 && selectableDetail)
            gtk_label_set_selectable(label, TRUE);
    }
    g_list_free(labels);
}

// The answer hangs on its dialog. One the dialog's response has not taken
// is given as GTK_RESPONSE_NONE when the dialog goes.
struct Answer {
    explicit Answer(std::function<void(int)> toTell)
        : answered(std::move(toTell))
    {
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer()
    {
        if (answered)
            answered(GTK_RESPONSE_NONE);
    }

    std::function<void(int)> answered;
};

} // namespace

GtkWidget* buildAlert(const AlertContent& content)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), content.type, GTK_BUTTONS_NONE, "%s", content.message.c_str());
    if (!content.detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", content.detail.c_str());
    if (!content.title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), content.title.c_str());
    // GTK names a message dialog by its type ("Warning", "Information"); a
    // screen reader reads what the alert is about instead.
    setAccessibleName(dialog, content.title.empty() ? content.message : content.title);
    wrapLabels(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), content.selectableDetail);
    // GTK lays the buttons out in the order they are added, left to right;
    // each gets an access key no other button of the alert has.
    std::vector<std::string> labels;
    for (const AlertButton& button : content.buttons)
        labels.push_back(button.label);
    labels = AccessKeys::assign(labels);
    for (std::size_t index = 0; index < content.buttons.size(); ++index)
        gtk_dialog_add_button(GTK_DIALOG(dialog), labels[index].c_str(), content.buttons[index].response);
    if (content.defaultResponse)
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), *content.defaultResponse);
    return dialog;
}

GtkWidget* showAlert(GtkWindow* parent, const AlertContent& content, std::function<void(int response)> answered)
{
    GtkWidget* dialog = buildAlert(content);
    // The answer lives as long as the dialog; it is given once, after the
    // dialog has gone, so that whoever is told may show the next alert.
    attachOwner(dialog, std::make_unique<Answer>(std::move(answered)));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer) {
        // Taken before the dialog goes, which would give GTK_RESPONSE_NONE.
        auto* pending = ownerOf<Answer>(self);
        std::function<void(int)> told = pending ? std::exchange(pending->answered, nullptr) : nullptr;
        gtk_widget_destroy(GTK_WIDGET(self));
        if (told)
            told(response);
    }),
        nullptr);
    presentModal(dialog, parent);
    // The default button holds the focus, so that Return answers it.
    if (content.defaultResponse) {
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), *content.defaultResponse))
            gtk_widget_grab_focus(button);
    }
    return dialog;
}

GtkWindow* windowForAttaching(GtkWindow* window)
{
    if (!window || !gtk_widget_get_visible(GTK_WIDGET(window)))
        return nullptr;
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window))) {
        if (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED)
            return nullptr;
    }
    return window;
}

void presentModal(GtkWidget* dialog, GtkWindow* parent)
{
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), parent != nullptr);
    gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    // Without a parent, a modal window takes the input of every window of
    // the application, which is what an application-modal alert means here.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace corvala::ui
