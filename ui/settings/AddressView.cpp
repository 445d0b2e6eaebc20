/*
 * Builds the form for the server address and sign-in hosts and keeps it in step with an
 * AddressModel. Edits and certificate removals go from the widgets to the model, and redraw()
 * brings the model's values and its problem back to the widgets. build() has to run before
 * anything else touches the fields, as it creates them; create() sees to that.
 */
#include "ui/settings/AddressView.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "ui/settings/FormParts.h"
#include "ui/settings/PermissionsSection.h"

namespace corvala::ui {

// Building is a second step so that a shared_ptr already owns the view while build() runs.
std::shared_ptr<AddressView> AddressView::create(
    std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
{
    auto view = std::make_shared<AddressView>(std::move(model), std::move(onSave), std::move(onCancel));
    view->build();
    return view;
}

// The base is initialized before m_model, so it gets a copy of the pointer and the move afterwards
// takes the parameter's own.
AddressView::AddressView(std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
    : SettingsForm(model, 480, std::move(onSave), std::move(onCancel))
    , m_model(std::move(model))
{
}

std::string AddressView::addressNote()
{
    // Translators: {1} is the host of the hosted service, as corvala.example.
    return fill(
        tr("Where your Corvala is. Leave it as {1} unless your business runs Corvala on a server of its own."), { Product::hostedHost });
}

std::string AddressView::signInHostsNote()
{
    return tr("Only if your business signs you in through another site: its host names, separated by commas. Their pages open in "
              "Corvala's windows.");
}

void AddressView::build()
{
    GtkWidget* section = FormParts::section(tr("Server").c_str());
    // The placeholder is the default address in its short form, as the
    // refusal message names it.
    const std::string placeholder = std::string("https://") + Product::hostedHost;
    m_address = FormParts::entry("address", placeholder.c_str());
    gtk_entry_set_input_purpose(GTK_ENTRY(m_address), GTK_INPUT_PURPOSE_URL);
    FormParts::addFieldRow(section, tr("Address").c_str(), m_address);
    m_addressProblem = FormParts::addFieldProblem(section, "address-problem");
    GtkWidget* note = FormParts::addNote(section, "address-note");
    gtk_label_set_text(GTK_LABEL(note), addressNote().c_str());
    m_signInHosts = FormParts::entry("sign-in-hosts", "login.example.com");
    gtk_entry_set_input_purpose(GTK_ENTRY(m_signInHosts), GTK_INPUT_PURPOSE_URL);
    FormParts::addFieldRow(section, tr("Sign-in hosts").c_str(), m_signInHosts);
    m_signInHostsProblem = FormParts::addFieldProblem(section, "sign-in-hosts-problem");
    GtkWidget* signInNote = FormParts::addNote(section, "sign-in-hosts-note");
    gtk_label_set_text(GTK_LABEL(signInNote), signInHostsNote().c_str());
    addSection(section);
    // Controls are registered in the order they stand in the form: the two fields, the
    // certificates' Remove buttons, then the permission resets. A new control belongs at its
    // visual place in this sequence.
    addControl(m_address);
    addControl(m_signInHosts);

    m_certificates.emplace(m_model->certificates());
    addSection(m_certificates->widget());
    for (const auto& row : m_certificates->rows())
        addControl(row.remove);
    // permissionsSection fills this list with its reset buttons while it makes the section.
    std::vector<GtkWidget*> resets;
    addSection(permissionsSection(resets));
    for (GtkWidget* reset : resets)
        addControl(reset);

    finish(tr("Save").c_str());
    // Connected last, so that setting up the fields does not write to the model.
    m_connections.connect(m_address, "changed", fieldChanged);
    m_connections.connect(m_signInHosts, "changed", fieldChanged);
    for (const auto& row : m_certificates->rows())
        m_connections.connect(row.remove, "clicked", removeClicked);
}

void AddressView::fieldChanged(GtkEditable* field, gpointer data)
{
    auto* view = static_cast<AddressView*>(data);
    const std::string text = gtk_entry_get_text(GTK_ENTRY(field));
    // Both fields share this handler, and the widget's identity tells them apart; a third field
    // connected here would be taken for the sign-in hosts.
    if (GTK_WIDGET(field) == view->m_address)
        view->m_model->setAddress(text);
    else
        view->m_model->setSignInHosts(text);
}

void AddressView::removeClicked(GtkButton* button, gpointer data)
{
    auto* view = static_cast<AddressView*>(data);
    // The signal carries only the button, so the row that owns it is searched for to learn which
    // host and fingerprint to remove.
    for (const auto& row : view->m_certificates->rows()) {
        if (row.remove != GTK_WIDGET(button))
            continue;
        view->m_model->removeCertificate(row.certificate.host, row.certificate.fingerprint);
        // The button is gone with its row; the focus goes on to the next control.
        view->focusNextAfter(row.remove);
        return;
    }
}

GtkWidget* AddressView::refusedField() const
{
    // A problem that belongs to no field has no field to point to.
    if (!m_model->problem() || !m_model->problemField())
        return nullptr;
    return *m_model->problemField() == AddressModel::Field::address ? m_address : m_signInHosts;
}

void AddressView::redraw()
{
    // setEntryText writes only text that differs. Without that check, an edit that leads to a
    // redraw would set the field again, emit its changed signal once more and disturb the cursor.
    FormParts::setEntryText(m_address, m_model->address());
    FormParts::setEntryText(m_signInHosts, m_model->signInHosts());
    m_certificates->show(m_model->certificates());

    const std::string* problem = m_model->problem() ? &*m_model->problem() : nullptr;
    // Stays empty without a problem or when the problem names no field; an empty value equals
    // neither field below, so both marks are cleared.
    const std::optional<AddressModel::Field> refused = problem ? m_model->problemField() : std::nullopt;
    FormParts::markField(m_address, m_addressProblem, refused == AddressModel::Field::address ? problem : nullptr);
    FormParts::markField(m_signInHosts, m_signInHostsProblem, refused == AddressModel::Field::signInHosts ? problem : nullptr);
    // The text shows in one place: a refused address marks the address field, clears the sign-in
    // hosts' mark and hides the form's line, while a problem without a field appears on that line
    // alone.
    showFormProblem(refused ? nullptr : problem);
}

} // namespace corvala::ui
