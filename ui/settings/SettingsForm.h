#pragma once

#include "core/base/GObjectPtr.h"
#include "core/settings/Observable.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

// What both settings forms are built on: a column of sections that scrolls
// when it does not fit the screen, the line for a problem that concerns no
// field, Cancel and the default button. The form redraws from its model each
// time the model tells of a change; Tab and Shift+Tab go through its controls
// in reading order; a refused save marks its field and moves the focus there.
//
// A form adds its sections in reading order (addSection), each control that
// takes the focus (addControl), then calls finish(). Its handlers are
// connected through m_connections and go with the form.
class SettingsForm : public std::enable_shared_from_this<SettingsForm> {
public:
    virtual ~SettingsForm();
    SettingsForm(const SettingsForm&) = delete;
    SettingsForm& operator=(const SettingsForm&) = delete;

    GtkWidget* widget() const { return m_root.get(); }
    GtkWidget* defaultButton() const { return m_save; }
    GtkWidget* cancelButton() const { return m_cancel; }
    // The control that has the keyboard focus when the window opens.
    virtual GtkWidget* initialFocus() const = 0;
    // The controls in the order Tab reaches them, Cancel and the default
    // button last.
    std::vector<GtkWidget*> focusChain() const;
    // Lets the form scroll rather than grow past the given height.
    void fitHeight(int height);

protected:
    SettingsForm(std::shared_ptr<Observable> model, int width, std::function<void()> onSave, std::function<void()> onCancel);

    void addSection(GtkWidget* section);
    void addControl(GtkWidget* control);
    // Ends the form with the problem line and the buttons, draws it from the
    // model and starts to follow the model.
    void finish(const char* saveTitle);

    virtual void redraw() = 0;
    // The field that the model's problem concerns, if any; the focus moves
    // there after a refused save.
    virtual GtkWidget* refusedField() const = 0;
    // Shows a problem that concerns no field.
    void showFormProblem(const std::string* problem);
    // Moves the focus to the next control after the given one, or the one
    // before it, when that one is about to go.
    void focusNextAfter(GtkWidget* control);

    // The form's handlers (functions without captures), which get the form as
    // their data and are disconnected when the form goes.
    SignalConnections m_connections { this };

private:
    static void saveClicked(GtkButton*, gpointer form);
    static void cancelClicked(GtkButton*, gpointer form);
    static void destroyed(GtkWidget*, gpointer form);
    static gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer form);
    bool moveFocus(bool forward);
    bool mayTakeFocus(GtkWidget* control) const;
    void detach();

    std::shared_ptr<Observable> m_model;
    std::optional<Observable::Token> m_token;
    std::function<void()> m_onSave;
    std::function<void()> m_onCancel;

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_scroller = nullptr;
    GtkWidget* m_content = nullptr;
    GtkWidget* m_problem = nullptr;
    GtkWidget* m_cancel = nullptr;
    GtkWidget* m_save = nullptr;
    std::vector<GtkWidget*> m_controls;
    bool m_detached = false;
};

} // namespace corvala::ui
