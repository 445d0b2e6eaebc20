#include "ui/settings/TrustedCertificatesSection.h"

#include "core/base/Translation.h"
#include "core/browser/TrustedCertificates.h"
#include "ui/settings/FormParts.h"

#include <handy.h>

#include <string>

namespace corvala::ui {

namespace {

constexpr const char* countKey = "corvala-certificate-rows";

struct Removal {
    std::string host;
    std::string fingerprint;
    GtkWidget* section;
    GtkWidget* row;
};

void removeClicked(GtkButton*, gpointer data)
{
    auto* removal = static_cast<Removal*>(data);
    TrustedCertificates store = TrustedCertificates::load();
    store.remove(removal->host, removal->fingerprint);
    if (Result<void> saved = store.save(); !saved) {
        // The row stays, so that what the form shows is what the file holds.
        g_warning("%s", saved.error().description.c_str());
        return;
    }
    GtkWidget* section = removal->section;
    const int left = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(section), countKey)) - 1;
    g_object_set_data(G_OBJECT(section), countKey, GINT_TO_POINTER(left));
    // Destroying the row frees this handler's data.
    gtk_widget_destroy(removal->row);
    if (left <= 0)
        gtk_widget_hide(section);
}

} // namespace

GtkWidget* trustedCertificatesSection()
{
    GtkWidget* section = FormParts::section(tr("Trusted Certificates").c_str());
    gtk_widget_set_name(section, "trusted-certificates");
    const auto entries = TrustedCertificates::load().entries();
    for (const auto& entry : entries) {
        GtkWidget* remove = gtk_button_new_with_label(tr("Remove").c_str());
        gtk_widget_set_name(remove, "remove-certificate");
        GtkWidget* row = FormParts::addRow(section, entry.host.c_str(), remove);
        hdy_action_row_set_subtitle(HDY_ACTION_ROW(row), entry.fingerprint.c_str());
        hdy_action_row_set_subtitle_lines(HDY_ACTION_ROW(row), 0);
        gtk_widget_set_tooltip_text(remove, fill(tr("Stop trusting this certificate for {1}"), { entry.host }).c_str());
        g_signal_connect_data(
            remove, "clicked", G_CALLBACK(removeClicked), new Removal { entry.host, entry.fingerprint, section, row },
            [](gpointer data, GClosure*) { delete static_cast<Removal*>(data); }, GConnectFlags(0));
    }
    g_object_set_data(G_OBJECT(section), countKey, GINT_TO_POINTER(static_cast<int>(entries.size())));
    GtkWidget* note = FormParts::addNote(section, "trusted-certificates-note");
    gtk_label_set_text(GTK_LABEL(note),
        tr("Corvala accepts these certificates for their hosts although no authority that this computer knows vouches for them. "
           "A certificate you remove is refused from Corvala's next start.")
            .c_str());
    // The settings window shows its content with show_all; an empty section stays hidden.
    gtk_widget_set_no_show_all(section, entries.empty());
    return section;
}

} // namespace corvala::ui
