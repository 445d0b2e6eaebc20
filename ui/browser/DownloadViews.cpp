/*
 * Follows WebKit downloads and shows them in window bars and in one Downloads window. Signals from
 * a WebKitDownload reach RunDownloads, which finds the download's number on the object and records
 * the change in the shared DownloadList. The bars and the window observe that list, read it afresh
 * in their update() and create or refresh one DownloadRow per entry. Clicks go the other way,
 * carrying the number back to RunDownloads. Views must unobserve before they go, because the list
 * outlives them.
 */
#include "ui/browser/DownloadViews.h"

#include "core/base/Translation.h"
#include "ui/base/ProcessState.h"
#include "ui/browser/Downloads.h"

#include <glib/gstdio.h>

#include <set>

namespace corvala::ui {

namespace {

// The same key is used on two kinds of object: the WebKitDownload, where numberOf() reads it, and
// the row's widget.
constexpr const char* numberKey = "corvala-download-number";

constexpr const char* downloadCSS = R"(
.corvala-download-bar {
    border-top: 1px solid @borders;
    background-color: @theme_bg_color;
    padding: 4px 12px;
}
.corvala-download-bar .corvala-download-name { font-weight: bold; }
.corvala-downloads-list .corvala-download-name { font-weight: bold; }
.corvala-downloads-list row { padding: 8px 12px; }
)";

void installStyle()
{
    installStyleOnce("corvala-downloads", downloadCSS);
}

// Gives no value both when the response has not arrived and when its length is 0, so callers treat
// the two alike and the progress bar pulses.
std::optional<std::uint64_t> expectedSize(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    // WebKit says 0 for a length the server did not give.
    if (length == 0)
        return std::nullopt;
    return length;
}

void launchFile(const std::filesystem::path& file)
{
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    GdkDisplay* display = gdk_display_get_default();
    // The launch context ties the started application to this display. Without a default display
    // the launch goes ahead with no context.
    g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    g_app_info_launch_default_for_uri_async(uri, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// ---- the run's downloads

RunDownloads& RunDownloads::shared()
{
    // Never destroyed: downloads may still report while the process ends.
    static RunDownloads* instance = new RunDownloads;
    return *instance;
}

// A key that was not set reads as null, so 0 means "not followed here". This relies on the list
// giving out numbers above 0.
std::optional<DownloadEntry::Number> RunDownloads::numberOf(WebKitDownload* download) const
{
    const auto number = reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(download), numberKey));
    if (!number)
        return std::nullopt;
    return number;
}

// Starts following a download. Null is ignored, and so is a download that already has a number; a
// second call would otherwise add a second entry and connect every handler twice.
void RunDownloads::add(WebKitDownload* download, std::uintptr_t origin)
{
    if (!download || numberOf(download))
        return;
    std::string name;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        // The last part of the address serves as the name at this point: a path ending in
        // /files/report.pdf gives report.pdf. With no request the name stays empty, and the row
        // shows a general word instead.
        g_autofree char* base = g_path_get_basename(webkit_uri_request_get_uri(request));
        name = base ? base : "";
    }
    const auto number = m_list.add(origin, name);
    // The number goes onto the object before any handler is connected, since each handler finds
    // its entry through it and ignores a download without one.
    g_object_set_data(G_OBJECT(download), numberKey, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(number)));
    m_running.emplace(number, GObjectPtr<WebKitDownload>::ref(download));
    // The list outlives every download, so the handlers need no disconnecting.
    g_signal_connect(download, "received-data", G_CALLBACK(receivedData), this);
    // The size comes with the response, so it is recorded as soon as that is set and need not wait
    // for the first data.
    g_signal_connect(download, "notify::response",
        G_CALLBACK(+[](GObject* self, GParamSpec*, gpointer data) { static_cast<RunDownloads*>(data)->progressed(WEBKIT_DOWNLOAD(self)); }),
        this);
    g_signal_connect(download, "created-destination", G_CALLBACK(createdDestination), this);
    g_signal_connect(download, "failed", G_CALLBACK(failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(finished), this);
}

// Records the destination that open(), showInFolder() and the removal of a partial file depend on.
// A download that was not added is ignored.
void RunDownloads::chose(WebKitDownload* download, const std::filesystem::path& file)
{
    if (auto number = numberOf(download))
        m_list.setFile(*number, file);
}

bool RunDownloads::wasCancelled(WebKitDownload* download) const
{
    // An unknown download, or one whose entry the list no longer has, counts as not cancelled.
    const auto number = numberOf(download);
    const DownloadEntry* entry = number ? m_list.find(*number) : nullptr;
    return entry && entry->cancelRequested;
}

// Acts on downloads still in m_running and does nothing when the list refuses the request. The
// list is asked before the engine is told, so wasCancelled() already answers true when the failure
// arrives.
void RunDownloads::cancel(DownloadEntry::Number number)
{
    auto it = m_running.find(number);
    if (it == m_running.end() || !m_list.requestCancel(number))
        return;
    // The engine reports the cancel as a failure, and then the end.
    const auto download = GObjectPtr<WebKitDownload>::ref(it->second.get());
    webkit_download_cancel(download.get());
}

void RunDownloads::open(DownloadEntry::Number number)
{
    const DownloadEntry* entry = m_list.find(number);
    // A number may come from a button of an older state or from an entry that has gone, so the
    // state and the file are checked again at the click.
    if (entry && entry->state == DownloadState::Finished && entry->file)
        launchFile(*entry->file);
}

void RunDownloads::showInFolder(DownloadEntry::Number number)
{
    const DownloadEntry* entry = m_list.find(number);
    if (entry && entry->state == DownloadState::Finished && entry->file)
        revealDownloadedFile(*entry->file);
}

void RunDownloads::progressed(WebKitDownload* download)
{
    // Passes the total received so far, not the size of the latest piece, so a repeated or skipped
    // report does not distort the count.
    if (auto number = numberOf(download))
        m_list.progressed(*number, webkit_download_get_received_data_length(download), expectedSize(download));
}

void RunDownloads::receivedData(WebKitDownload* download, guint64, gpointer data)
{
    static_cast<RunDownloads*>(data)->progressed(download);
}

void RunDownloads::createdDestination(WebKitDownload* download, char*, gpointer data)
{
    auto* self = static_cast<RunDownloads*>(data);
    if (auto number = self->numberOf(download))
        self->m_list.madeFile(*number);
}

void RunDownloads::failed(WebKitDownload* download, GError*, gpointer data)
{
    auto* self = static_cast<RunDownloads*>(data);
    if (auto number = self->numberOf(download)) {
        // The last byte count is recorded before the entry is marked failed, while it still counts
        // as running.
        self->progressed(download);
        self->m_list.failed(*number);
    }
}

void RunDownloads::finished(WebKitDownload* download, gpointer data)
{
    static_cast<RunDownloads*>(data)->ended(download);
}

// Closes the entry, whether the download succeeded, failed or was cancelled. The order matters:
// the list settles the final state first, partialFile() is asked after that, and the reference
// goes last. Once erased, the number is no longer found by cancel().
void RunDownloads::ended(WebKitDownload* download)
{
    const auto number = numberOf(download);
    if (!number)
        return;
    m_list.finished(*number);
    // Half a file is of no use to anyone, and would take the name of the
    // next try.
    if (const auto partial = m_list.partialFile(*number))
        g_unlink(partial->c_str());
    m_running.erase(*number);
}

// ---- one row

namespace {

GtkWidget* rowButton(const char* label, GCallback callback, DownloadEntry::Number number)
{
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    g_signal_connect(button, "clicked", callback, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(number)));
    return button;
}

DownloadEntry::Number numberFrom(gpointer data)
{
    return reinterpret_cast<std::uintptr_t>(data);
}

} // namespace

// Builds the row's fixed parts; the style decides the arrangement here and the kind of buttons
// later. Texts, progress and buttons are filled in by the first update().
DownloadRow::DownloadRow(DownloadEntry::Number number, Style style)
    : m_number(number)
    , m_style(style)
{
    installStyle();
    m_name = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(m_name), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(m_name), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_name), "corvala-download-name");
    m_status = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(m_status), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_status), GTK_STYLE_CLASS_DIM_LABEL);
    m_progress = gtk_progress_bar_new();
    gtk_widget_set_valign(m_progress, GTK_ALIGN_CENTER);
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(m_progress), 0.1);
    m_buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);

    m_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if (style == Style::Bar) {
        gtk_label_set_max_width_chars(GTK_LABEL(m_name), 40);
        gtk_widget_set_size_request(m_progress, 160, -1);
        GtkWidget* icon = gtk_image_new_from_icon_name("folder-download-symbolic", GTK_ICON_SIZE_BUTTON);
        gtk_box_pack_start(GTK_BOX(m_row), icon, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_row), m_name, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_row), m_status, FALSE, FALSE, 0);
        // The first widget packed at the end sits outermost, so the buttons take the edge and the
        // progress bar stands to their left in a left-to-right layout.
        gtk_box_pack_end(GTK_BOX(m_row), m_buttons, FALSE, FALSE, 0);
        gtk_box_pack_end(GTK_BOX(m_row), m_progress, FALSE, FALSE, 0);
    } else {
        GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        gtk_box_pack_start(GTK_BOX(text), m_name, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(text), m_progress, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(text), m_status, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_row), text, TRUE, TRUE, 0);
        gtk_box_pack_end(GTK_BOX(m_row), m_buttons, FALSE, FALSE, 0);
    }
    gtk_widget_show_all(m_row);
    g_object_set_data(G_OBJECT(m_row), numberKey, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(number)));
}

// Refreshes the row from the entry. It runs at each change of the list, so it does little: the
// buttons are left alone while the state is the same.
void DownloadRow::update(const DownloadEntry& entry)
{
    gtk_label_set_text(GTK_LABEL(m_name), entry.name.empty() ? tr("Download").c_str() : entry.name.c_str());
    gtk_label_set_text(GTK_LABEL(m_status), DownloadText::status(entry).c_str());
    const bool running = entry.state == DownloadState::Running;
    gtk_widget_set_visible(m_progress, running);
    if (running) {
        // A known fraction is shown as it is, so half received stands at 0.5. With no expected
        // size each report moves the pulse by 0.1 of the bar.
        if (const auto fraction = DownloadText::fraction(entry.received, entry.expected))
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progress), *fraction);
        else
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(m_progress));
    }
    // True on the first update() as well, because m_shownState is empty then.
    if (m_shownState != entry.state)
        showButtons(entry.state);
}

// Clears the button box and fills it for the state: Cancel while running, Open and Show in Folder
// for a finished download in the list. A finished row in the bar has none, nor has a row in
// another state.
void DownloadRow::showButtons(DownloadState state)
{
    m_shownState = state;
    // GTK returns a fresh list, not its own, so the children can be destroyed during the walk; the
    // list is then freed separately.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_buttons));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);

    // The callbacks capture nothing, so they convert to plain function pointers, and the number
    // travels as the signal's data. They stay valid even if the row object goes first.
    const auto cancel = +[](GtkButton*, gpointer data) { RunDownloads::shared().cancel(numberFrom(data)); };
    const auto open = +[](GtkButton*, gpointer data) { RunDownloads::shared().open(numberFrom(data)); };
    const auto show = +[](GtkButton*, gpointer data) { RunDownloads::shared().showInFolder(numberFrom(data)); };
    if (state == DownloadState::Running) {
        if (m_style == Style::Bar) {
            GtkWidget* button = gtk_button_new_from_icon_name("process-stop-symbolic", GTK_ICON_SIZE_BUTTON);
            gtk_widget_set_tooltip_text(button, tr("Cancel").c_str());
            gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
            gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
            g_signal_connect(button, "clicked", G_CALLBACK(cancel), reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(m_number)));
            gtk_box_pack_start(GTK_BOX(m_buttons), button, FALSE, FALSE, 0);
        } else {
            gtk_box_pack_start(GTK_BOX(m_buttons), rowButton(tr("Cancel").c_str(), G_CALLBACK(cancel), m_number), FALSE, FALSE, 0);
        }
    } else if (state == DownloadState::Finished && m_style == Style::List) {
        gtk_box_pack_start(GTK_BOX(m_buttons), rowButton(tr("Open").c_str(), G_CALLBACK(open), m_number), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_buttons), rowButton(tr("Show in Folder").c_str(), G_CALLBACK(show), m_number), FALSE, FALSE, 0);
    }
    // Needed at each rebuild: buttons made after the constructor's show_all are hidden until
    // shown.
    gtk_widget_show_all(m_buttons);
}

// ---- a window's bar

DownloadBar::DownloadBar(std::uintptr_t origin)
    : m_origin(origin)
{
    installStyle();
    // A new widget has a floating reference. Sinking it makes the bar an owner, so widget() stays
    // valid even after the window's container lets go.
    m_revealer = GObjectPtr<GtkWidget>::sink(gtk_revealer_new());
    gtk_revealer_set_transition_type(GTK_REVEALER(m_revealer.get()), GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_box), "corvala-download-bar");
    gtk_container_add(GTK_CONTAINER(m_revealer.get()), m_box);
    // Both widgets are made visible once and stay so; from here the revealer alone slides the box
    // in and out.
    gtk_widget_show(m_box);
    gtk_widget_show(m_revealer.get());
    // The observer captures this, so the destructor must remove it by the token before the bar's
    // members go.
    m_token = RunDownloads::shared().list().observe([this] { update(); });
    // Fills the bar at once with what the list already holds for this origin, without waiting for
    // the next change.
    update();
}

DownloadBar::~DownloadBar()
{
    // Unobserving comes first, so that whatever forgetOrigin() changes in the list cannot call
    // update() on a bar being destroyed.
    RunDownloads::shared().list().unobserve(m_token);
    RunDownloads::shared().list().forgetOrigin(m_origin);
}

bool DownloadBar::isShown() const
{
    // Reports the state aimed for, not the animation: it turns true when the slide begins, and
    // false as soon as hiding begins.
    return gtk_revealer_get_reveal_child(GTK_REVEALER(m_revealer.get()));
}

// Brings the rows in line with the list: rows are added for new numbers, all listed ones are
// refreshed, and those no longer listed are removed. Then it shows or hides the bar and sets the
// timer.
void DownloadBar::update()
{
    DownloadList& list = RunDownloads::shared().list();
    const auto listed = list.inBar(m_origin);
    std::set<DownloadEntry::Number> numbers;
    for (const DownloadEntry* entry : listed) {
        numbers.insert(entry->number);
        // Looking up a new number inserts an empty pointer, which the test below takes as the sign
        // to build the row. Later updates find the same row again.
        auto& row = m_rows[entry->number];
        if (!row) {
            row = std::make_unique<DownloadRow>(entry->number, DownloadRow::Style::Bar);
            gtk_box_pack_start(GTK_BOX(m_box), row->widget(), FALSE, FALSE, 0);
        }
        row->update(*entry);
    }
    std::erase_if(m_rows, [&](auto& item) {
        if (numbers.contains(item.first))
            return false;
        // The row object holds plain pointers and does not destroy its widget, so the widget is
        // taken out of the box here, before the map frees the row.
        gtk_widget_destroy(item.second->widget());
        return true;
    });
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer.get()), !m_rows.empty());

    // A running download stops the countdown. Otherwise it starts once and is not restarted: if
    // the last download ends at 0 s and another change comes at 1 s, the bar is still cleared at 3
    // s. A download starting at 2 s cancels it, and the full 3 s begin again after that one ends.
    if (list.isRunningInBar(m_origin)) {
        m_linger.cancel();
    } else if (!m_rows.empty() && !m_linger.isPending()) {
        m_linger.start(lingerMilliseconds, [this] { RunDownloads::shared().list().clearBar(m_origin); });
    }
}

// ---- the Downloads window

namespace DownloadsWindow {

namespace {

// What the single window needs while it is open. A null window or list means that it is closed.
struct State {
    GtkWidget* window = nullptr;
    GtkWidget* list = nullptr;
    std::map<DownloadEntry::Number, std::unique_ptr<DownloadRow>> rows;
    DownloadList::Token token = 0;
};

State& state()
{
    // Created on first use and not freed, so it is still there for callbacks that run while the
    // process exits.
    static State* held = new State;
    return *held;
}

void update()
{
    State& s = state();
    // With no window there is nothing to fill; the rows are made from the list's entries when it
    // opens.
    if (!s.list)
        return;
    // Each new row goes in at the top, so entries visited as 1, 2, 3 stand as 3, 2, 1. Existing
    // rows are refreshed where they are.
    for (const auto& entry : RunDownloads::shared().list().entries()) {
        auto& row = s.rows[entry.number];
        if (!row) {
            row = std::make_unique<DownloadRow>(entry.number, DownloadRow::Style::List);
            // The newest first, as the desktop's browsers list them.
            gtk_list_box_insert(GTK_LIST_BOX(s.list), row->widget(), 0);
        }
        row->update(entry);
    }
}

// Resets the state when the window goes, however it was closed. The observer is removed first; the
// widgets are destroyed with the window, so clearing the map frees just the row objects. The null
// pointers make the next present() build a new window.
void destroyed(GtkWidget*, gpointer)
{
    State& s = state();
    RunDownloads::shared().list().unobserve(s.token);
    s.rows.clear();
    s.window = nullptr;
    s.list = nullptr;
}

} // namespace

GtkWindow* current()
{
    return state().window ? GTK_WINDOW(state().window) : nullptr;
}

void present(GtkWindow* parent)
{
    State& s = state();
    if (!s.window) {
        installStyle();
        GApplication* application = g_application_get_default();
        s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The check also fails for null, so the window can be made without a default application.
        // Attached to one, it keeps the application running while it is open.
        if (GTK_IS_APPLICATION(application))
            gtk_window_set_application(GTK_WINDOW(s.window), GTK_APPLICATION(application));
        gtk_window_set_title(GTK_WINDOW(s.window), tr("Downloads").c_str());
        gtk_window_set_default_size(GTK_WINDOW(s.window), 520, 360);
        gtk_window_set_type_hint(GTK_WINDOW(s.window), GDK_WINDOW_TYPE_HINT_DIALOG);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        // No sideways scrolling: the content's width has to fit the window, and only the height
        // scrolls.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        s.list = gtk_list_box_new();
        gtk_list_box_set_selection_mode(GTK_LIST_BOX(s.list), GTK_SELECTION_NONE);
        gtk_style_context_add_class(gtk_widget_get_style_context(s.list), "corvala-downloads-list");
        GtkWidget* empty = gtk_label_new(tr("No downloads yet").c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(empty), GTK_STYLE_CLASS_DIM_LABEL);
        gtk_widget_show(empty);
        // The list displays this label while it has no visible row, so update() need not show or
        // hide it.
        gtk_list_box_set_placeholder(GTK_LIST_BOX(s.list), empty);
        gtk_container_add(GTK_CONTAINER(scrolled), s.list);
        gtk_container_add(GTK_CONTAINER(s.window), scrolled);
        gtk_widget_show_all(scrolled);
        s.token = RunDownloads::shared().list().observe(update);
        g_signal_connect(s.window, "destroy", G_CALLBACK(destroyed), nullptr);
        // s.list is set and the observer registered by now, so this first fill shows the earlier
        // downloads and later changes follow by themselves.
        update();
    }
    // Done on each call, so the window moves over to whichever parent asked last. With a null
    // parent the earlier one stays.
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(s.window), parent);
    gtk_window_present(GTK_WINDOW(s.window));
}

} // namespace DownloadsWindow

} // namespace corvala::ui
