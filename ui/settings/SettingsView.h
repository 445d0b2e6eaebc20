#pragma once

#include "core/settings/SettingsModel.h"
#include "ui/settings/SettingsForm.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace corvala::ui {

// The server settings form of local mode: the "Network" and "AI" sections,
// the problem line and the buttons. Every control writes its model property
// on each change; the form redraws from the model.
class SettingsView final : public SettingsForm {
public:
    static std::shared_ptr<SettingsView> create(
        std::shared_ptr<SettingsModel> model, std::string computerName, std::function<void()> onSave, std::function<void()> onCancel);

    // What the network note says for the port. The form never names a port
    // that a save would refuse: the port in force stands in for it.
    static std::string networkNote(bool share, const std::string& computerName, const std::string& port);

    GtkWidget* initialFocus() const override { return m_share; }

    SettingsView(
        std::shared_ptr<SettingsModel> model, std::string computerName, std::function<void()> onSave, std::function<void()> onCancel);

private:
    void build();
    void redraw() override;
    GtkWidget* refusedField() const override;
    static void shareToggled(GObject*, GParamSpec*, gpointer view);
    static void fieldChanged(GtkEditable* field, gpointer view);
    GtkWidget* fieldFor(SettingsModel::Field field) const;
    GtkWidget* problemFor(SettingsModel::Field field) const;

    std::shared_ptr<SettingsModel> m_model;
    std::string m_computerName;

    GtkWidget* m_share = nullptr;
    GtkWidget* m_portRow = nullptr;
    GtkWidget* m_port = nullptr;
    GtkWidget* m_portProblem = nullptr;
    GtkWidget* m_networkNote = nullptr;
    GtkWidget* m_key = nullptr;
    GtkWidget* m_keyProblem = nullptr;
    GtkWidget* m_address = nullptr;
    GtkWidget* m_addressProblem = nullptr;
    GtkWidget* m_modelName = nullptr;
    GtkWidget* m_modelProblem = nullptr;
};

} // namespace corvala::ui
