#include "ui/settings/PermissionsSection.h"

#include "core/base/AttachedOwner.h"
#include "core/base/Translation.h"
#include "core/browser/PermissionRules.h"
#include "ui/base/SitePermissions.h"
#include "ui/settings/FormParts.h"

#include <handy.h>

#include <memory>
#include <string>

namespace corvala::ui {

namespace {

// The rows the section still shows, hung on the section.
struct RowsLeft {
    int count;
};

// What a row's Reset button forgets, hung on the button.
struct Reset {
    std::string origin;
    PermissionKind kind;
    GtkWidget* section;
    GtkWidget* row;
};

void resetClicked(GtkButton*, gpointer data)
{
    auto* reset = static_cast<Reset*>(data);
    SitePermissions::reset(reset->origin, reset->kind);
    auto* left = ownerOf<RowsLeft>(reset->section);
    // Hidden rather than destroyed: the form's focus chain still names its
    // button, and a hidden control takes no focus.
    gtk_widget_hide(reset->row);
    if (left && --left->count <= 0)
        gtk_widget_hide(reset->section);
}

} // namespace

GtkWidget* permissionsSection(std::vector<GtkWidget*>& buttons)
{
    GtkWidget* section = FormParts::section(tr("Site Permissions").c_str());
    gtk_widget_set_name(section, "site-permissions");
    const auto entries = SitePermissions::store().entries();
    for (const auto& entry : entries) {
        GtkWidget* reset = gtk_button_new_with_label(tr("Reset").c_str());
        gtk_widget_set_name(reset, "reset-permission");
        buttons.push_back(reset);
        gtk_widget_set_valign(reset, GTK_ALIGN_CENTER);
        const std::string what = fill(
            entry.decision == PermissionDecision::Allow ? tr("{1}: allowed") : tr("{1}: blocked"), { PermissionRules::label(entry.kind) });
        GtkWidget* row = FormParts::addRow(section, entry.origin.c_str(), reset);
        hdy_action_row_set_subtitle(HDY_ACTION_ROW(row), what.c_str());
        gtk_widget_set_tooltip_text(reset, fill(tr("Ask again the next time {1} wants this"), { entry.origin }).c_str());
        auto owned = std::make_unique<Reset>(Reset { entry.origin, entry.kind, section, row });
        Reset* forgets = owned.get();
        attachOwner(reset, std::move(owned));
        g_signal_connect(reset, "clicked", G_CALLBACK(resetClicked), forgets);
    }
    attachOwner(section, std::make_unique<RowsLeft>(RowsLeft { static_cast<int>(entries.size()) }));
    // The settings window shows its content with show_all; an empty section stays hidden.
    gtk_widget_set_no_show_all(section, entries.empty());
    return section;
}

} // namespace corvala::ui
