#include "ui/settings/AddressView.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "ui/settings/FormParts.h"
#include "ui/settings/TrustedCertificatesSection.h"

namespace corvala::ui {

std::shared_ptr<AddressView> AddressView::create(
    std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
{
    auto view = std::make_shared<AddressView>(std::move(model), std::move(onSave), std::move(onCancel));
    view->build();
    return view;
}

AddressView::AddressView(std::shared_ptr<AddressModel> model, std::function<void()> onSave, std::function<void()> onCancel)
    : m_model(std::move(model))
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
}

AddressView::~AddressView()
{
    if (!m_root)
        return;
    g_signal_handlers_disconnect_by_data(m_root.get(), this);
    if (m_destroyed)
        return;
    for (GtkWidget* widget : { m_address, m_signInHosts, m_cancel, m_save })
        g_signal_handlers_disconnect_by_data(widget, this);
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
    GtkWidget* root = nullptr;
    m_root = GObjectPtr<GtkWidget>::sink(FormParts::stack(480, &root));

    GtkWidget* section = FormParts::section("Corvala");
    // The placeholder is the default address in its short form, as the
    // refusal message names it.
    const std::string placeholder = std::string("https://") + Product::hostedHost;
    m_address = FormParts::entry("address", placeholder.c_str());
    gtk_entry_set_input_purpose(GTK_ENTRY(m_address), GTK_INPUT_PURPOSE_URL);
    FormParts::addRow(section, tr("Address").c_str(), m_address);
    GtkWidget* note = FormParts::addNote(section, "address-note");
    gtk_label_set_text(GTK_LABEL(note), addressNote().c_str());
    m_signInHosts = FormParts::entry("sign-in-hosts", "login.example.com");
    gtk_entry_set_input_purpose(GTK_ENTRY(m_signInHosts), GTK_INPUT_PURPOSE_URL);
    FormParts::addRow(section, tr("Sign-in hosts").c_str(), m_signInHosts);
    GtkWidget* signInNote = FormParts::addNote(section, "sign-in-hosts-note");
    gtk_label_set_text(GTK_LABEL(signInNote), signInHostsNote().c_str());
    gtk_container_add(GTK_CONTAINER(root), section);
    gtk_container_add(GTK_CONTAINER(root), trustedCertificatesSection());

    m_problem = FormParts::problemLine();
    gtk_container_add(GTK_CONTAINER(root), m_problem);
    gtk_container_add(GTK_CONTAINER(root), FormParts::buttonRow(tr("Save").c_str(), &m_cancel, &m_save));

    redraw();
    m_addressHandler = g_signal_connect(m_address, "changed", G_CALLBACK(addressChanged), this);
    m_signInHostsHandler = g_signal_connect(m_signInHosts, "changed", G_CALLBACK(signInHostsChanged), this);
    g_signal_connect(m_save, "clicked", G_CALLBACK(saveClicked), this);
    g_signal_connect(m_cancel, "clicked", G_CALLBACK(cancelClicked), this);
    g_signal_connect(
        m_root.get(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<AddressView*>(self)->m_destroyed = true; }), this);
    m_scheduler.emplace(*m_model, [this] { redraw(); });
}

void AddressView::redraw()
{
    if (m_destroyed)
        return;
    FormParts::setEntryText(m_address, m_addressHandler, m_model->address());
    FormParts::setEntryText(m_signInHosts, m_signInHostsHandler, m_model->signInHosts());
    FormParts::showProblem(m_problem, m_model->problem() ? &*m_model->problem() : nullptr);
}

void AddressView::addressChanged(GtkEditable* entry, gpointer self)
{
    auto* view = static_cast<AddressView*>(self);
    view->m_model->setAddress(gtk_entry_get_text(GTK_ENTRY(entry)));
    view->redraw();
}

void AddressView::signInHostsChanged(GtkEditable* entry, gpointer self)
{
    auto* view = static_cast<AddressView*>(self);
    view->m_model->setSignInHosts(gtk_entry_get_text(GTK_ENTRY(entry)));
    view->redraw();
}

void AddressView::saveClicked(GtkButton*, gpointer self)
{
    // The save may close the window, and the window owns this form.
    auto view = static_cast<AddressView*>(self)->shared_from_this();
    if (view->m_onSave)
        view->m_onSave();
    view->redraw();
}

void AddressView::cancelClicked(GtkButton*, gpointer self)
{
    auto view = static_cast<AddressView*>(self)->shared_from_this();
    if (view->m_onCancel)
        view->m_onCancel();
}

} // namespace corvala::ui
