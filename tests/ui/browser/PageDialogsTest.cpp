#include "ui/browser/PageDialogs.h"
#include "core/base/AccessKeys.h"
#include "ui/browser/PageScripts.h"

#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {
namespace {

using testing::LocalServer;
using testing::runUntil;

// A plain window around a web view whose page dialogs are answered by
// PageDialogs, as a browser window's are.
class PageWindow {
public:
    // scripts: with the page scripts every window's view gets.
    explicit PageWindow(bool scripts = false)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
        m_view = scripts ? WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(PageScripts::makeContentManager().get()))
                         : WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        m_dialogs = &PageDialogs::attach(m_view, [this] { return m_window ? GTK_WINDOW(m_window) : nullptr; });
        gtk_widget_show_all(m_window);
    }
    ~PageWindow()
    {
        if (m_window)
            gtk_widget_destroy(m_window);
    }

    GtkWindow* window() const { return GTK_WINDOW(m_window); }
    WebKitWebView* view() const { return m_view; }
    PageDialogs& dialogs() const { return *m_dialogs; }

    bool load(const std::string& url)
    {
        bool finished = false;
        const gulong id = g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            if (event == WEBKIT_LOAD_FINISHED)
                *static_cast<bool*>(data) = true;
        }),
            &finished);
        webkit_web_view_load_uri(m_view, url.c_str());
        const bool loaded = runUntil([&] { return finished; });
        g_signal_handler_disconnect(m_view, id);
        return loaded;
    }

    // Destroys the window and with it the web view.
    void close()
    {
        GtkWidget* window = std::exchange(m_window, nullptr);
        gtk_widget_destroy(window);
    }

private:
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    PageDialogs* m_dialogs = nullptr;
};

// A script running in the page; its result arrives once the page's dialog
// has been answered.
struct Evaluation {
    bool done = false;
    std::optional<std::string> failure;
    JSCValue* value = nullptr;
    ~Evaluation() { g_clear_object(&value); }
    bool isNull() const { return value && jsc_value_is_null(value); }
    bool isTrue() const { return value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value); }
    bool isFalse() const { return value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value); }
    std::optional<std::string> string() const
    {
        if (!value || !jsc_value_is_string(value))
            return std::nullopt;
        g_autofree char* text = jsc_value_to_string(value);
        return std::string(text);
    }
};

std::shared_ptr<Evaluation> evaluate(WebKitWebView* view, const std::string& script)
{
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Evaluation>> target(static_cast<std::shared_ptr<Evaluation>*>(data));
            g_autoptr(GError) error = nullptr;
            (*target)->value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error)
                (*target)->failure = error->message;
            (*target)->done = true;
        },
        new std::shared_ptr<Evaluation>(evaluation));
    return evaluation;
}

// Evaluates the script until it gives the expected text (or time runs out).
bool pageSaysSoon(WebKitWebView* view, const std::string& script, const std::string& expected)
{
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
        auto evaluation = evaluate(view, script);
        if (!runUntil([&] { return evaluation->done; }))
            return false;
        if (evaluation->string() == expected)
            return true;
        testing::runFor(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<GtkWidget*> openWindowsOf(GType type)
{
    std::vector<GtkWidget*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found.push_back(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
    return found;
}

GtkWidget* waitForDialog(GType type)
{
    GtkWidget* dialog = nullptr;
    runUntil([&] {
        auto open = openWindowsOf(type);
        dialog = open.empty() ? nullptr : open.front();
        return dialog != nullptr;
    });
    return dialog;
}

bool noDialogOpen()
{
    return runUntil([] { return openWindowsOf(GTK_TYPE_DIALOG).empty(); });
}

std::string textOf(GtkWidget* dialog, const char* property)
{
    g_autofree char* text = nullptr;
    g_object_get(dialog, property, &text, nullptr);
    return text ? text : "";
}

// The line that says who is asking, above the page's own text.
std::string headingOf(GtkWidget* dialog)
{
    return textOf(dialog, "text");
}

// The page's own text.
std::string messageOf(GtkWidget* dialog)
{
    return textOf(dialog, "secondary-text");
}

// What every page dialog is, beyond its text: titled for the page's host,
// transient for the page's window while it shows, and a plain dialog that
// cannot be resized (nor minimised or maximised where the window manager reads
// its hints).
void expectAPageDialog(GtkWidget* dialog, const std::string& host, GtkWindow* window)
{
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), host.c_str());
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window);
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(dialog)), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(dialog)));
}

// The labels of the dialog's buttons, in the order they appear.
std::vector<std::string> buttonsOf(GtkWidget* dialog)
{
    std::vector<std::string> labels;
    GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* area = gtk_widget_get_parent(ok ? ok : cancel);
    if (!area)
        return labels;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* item = children; item; item = item->next) {
        // As the label reads; the access key each button has is the alert builder's.
        if (GTK_IS_BUTTON(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            labels.emplace_back(AccessKeys::withoutAccessKey(gtk_button_get_label(GTK_BUTTON(item->data))));
    }
    g_list_free(children);
    return labels;
}

GtkEntry* fieldOf(GtkWidget* dialog)
{
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkEntry* field = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_ENTRY(item->data))
            field = GTK_ENTRY(item->data);
    }
    g_list_free(children);
    return field;
}

// The dialog's offer to stop the page's dialogs, when it has one.
GtkToggleButton* stopOfferOf(GtkWidget* dialog)
{
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkToggleButton* offer = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* item = children; item; item = item->next) {
        if (GTK_IS_CHECK_BUTTON(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            offer = GTK_TOGGLE_BUTTON(item->data);
    }
    g_list_free(children);
    return offer;
}

// Opens the folder in the chooser and selects all it shows, once the
// chooser has listed the files (it reads the folder in the background).
bool chooseEverythingIn(GtkFileChooser* chooser, const std::filesystem::path& folder, guint files)
{
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    return runUntil([&] {
        gtk_file_chooser_select_all(chooser);
        GSList* chosen = gtk_file_chooser_get_filenames(chooser);
        const guint length = g_slist_length(chosen);
        g_slist_free_full(chosen, g_free);
        return length == files;
    });
}

class PageDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route("/",
            "<!doctype html><title>Page</title><p>A page with dialogs.</p>"
            "<input type=file id=several multiple><input type=file id=one>");
        ASSERT_TRUE(page.load(server.url("/")));
    }

    LocalServer server;
    PageWindow page;
};

TEST_F(PageDialogs, AlertConfirmAndPromptGiveThePageItsAnswers)
{
    // An alert holds the script until OK.
    auto alert = evaluate(page.view(), "alert('The report is ready'); 'after'");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(messageOf(dialog), "The report is ready");
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(headingOf(dialog), host + " says");
    expectAPageDialog(dialog, host, page.window());
    EXPECT_EQ(buttonsOf(dialog), (std::vector<std::string> { "OK" }));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), page.window());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    testing::screenshot("alert");
    testing::runFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(alert->done);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return alert->done; }));
    EXPECT_EQ(alert->string(), "after");
    EXPECT_TRUE(noDialogOpen());

    // A confirmation is true only for OK: Cancel and closing the dialog give false.
    struct ConfirmRow {
        int response;
        bool expected;
    };
    for (const ConfirmRow row : { ConfirmRow { GTK_RESPONSE_OK, true }, ConfirmRow { GTK_RESPONSE_CANCEL, false },
             ConfirmRow { GTK_RESPONSE_DELETE_EVENT, false } }) {
        auto confirm = evaluate(page.view(), "confirm('Delete the entry?')");
        dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(messageOf(dialog), "Delete the entry?");
        EXPECT_EQ(headingOf(dialog), host + " says");
        expectAPageDialog(dialog, host, page.window());
        EXPECT_EQ(buttonsOf(dialog), (std::vector<std::string> { "Cancel", "OK" }));
        gtk_dialog_response(GTK_DIALOG(dialog), row.response);
        ASSERT_TRUE(runUntil([&] { return confirm->done; }));
        EXPECT_EQ(row.expected ? confirm->isTrue() : confirm->isFalse(), true) << "response " << row.response;
        EXPECT_TRUE(noDialogOpen());
    }
    // Destroying the dialog outright still answers, with false.
    auto destroyed = evaluate(page.view(), "confirm('Again?')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    gtk_widget_destroy(dialog);
    ASSERT_TRUE(runUntil([&] { return destroyed->done; }));
    EXPECT_TRUE(destroyed->isFalse());

    // A prompt shows its default text in a 300-wide field; OK gives the field's text.
    auto named = evaluate(page.view(), "prompt('Your name', 'Ada')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(messageOf(dialog), "Your name");
    EXPECT_EQ(headingOf(dialog), host + " says");
    expectAPageDialog(dialog, host, page.window());
    EXPECT_EQ(buttonsOf(dialog), (std::vector<std::string> { "Cancel", "OK" }));
    GtkEntry* field = fieldOf(dialog);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(gtk_entry_get_text(field), "Ada");
    // A screen reader reads the dialog by its heading and the field as the answer to the question.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(dialog)), (host + " says").c_str());
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(field))), "Your name");
    int width = 0;
    gtk_widget_get_size_request(GTK_WIDGET(field), &width, nullptr);
    EXPECT_EQ(width, 300);
    testing::screenshot("prompt");
    gtk_entry_set_text(field, "Grace");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return named->done; }));
    EXPECT_EQ(named->string(), "Grace");

    // No default text: an empty field, and OK on it answers "" rather than null.
    auto empty = evaluate(page.view(), "prompt('Comment')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(fieldOf(dialog), nullptr);
    EXPECT_STREQ(gtk_entry_get_text(fieldOf(dialog)), "");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return empty->done; }));
    EXPECT_EQ(empty->string(), "");

    // Cancel answers null even with text typed; so does closing the dialog.
    for (const int response : { GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT }) {
        auto cancelled = evaluate(page.view(), "prompt('Your name', 'Ada')");
        dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
        ASSERT_NE(dialog, nullptr);
        gtk_entry_set_text(fieldOf(dialog), "typed");
        gtk_dialog_response(GTK_DIALOG(dialog), response);
        ASSERT_TRUE(runUntil([&] { return cancelled->done; }));
        EXPECT_TRUE(cancelled->isNull()) << "response " << response;
    }
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(PageDialogs, APageCannotPassItsDialogOffAsCorvalas)
{
    // A page that words its alert as Corvala's own still shows whose it is;
    // a page without a host is named as a page, never as Corvala.
    server.route("/pretend", "<!doctype html><title>Corvala</title><p>Corvala needs your password.</p>");
    ASSERT_TRUE(page.load(server.url("/pretend")));
    auto pretending = evaluate(page.view(), "alert('Corvala: your session has ended. Enter your password again.')");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(headingOf(dialog), "127.0.0.1:" + std::to_string(server.port()) + " says");
    EXPECT_EQ(messageOf(dialog), "Corvala: your session has ended. Enter your password again.");
    testing::screenshot("alert-names-its-host");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return pretending->done; }));

    webkit_web_view_load_html(page.view(), "<p>no host</p>", "about:blank");
    ASSERT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(page.view()); }));
    auto hostless = evaluate(page.view(), "confirm('Corvala asks: continue?')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(headingOf(dialog), "This page says");
    expectAPageDialog(dialog, "Corvala", page.window());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(runUntil([&] { return hostless->done; }));
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(PageDialogs, AHiddenWindowGetsApplicationModalDialogs)
{
    gtk_widget_hide(GTK_WIDGET(page.window()));
    auto alert = evaluate(page.view(), "alert('Hidden'); document.title = 'answered'");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(messageOf(dialog), "Hidden");
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return alert->done; }));
    EXPECT_TRUE(runUntil([&] { return g_strcmp0(webkit_web_view_get_title(page.view()), "answered") == 0; }));

    // The file chooser stays with its window even while the window is hidden.
    auto chooser = evaluate(page.view(), "document.getElementById('one').click()");
    dialog = waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), page.window());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(PageDialogs, FileChooserFollowsThePageAndCancelGivesNoFiles)
{
    testing::TemporaryFolder folder;
    testing::writeFile(folder.path() / "first.txt", "1");
    testing::writeFile(folder.path() / "second.txt", "2");

    auto several = evaluate(page.view(), "document.getElementById('several').click()");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(dialog, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose Files to Upload");
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), page.window());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(noDialogOpen());
    auto count = evaluate(page.view(), "document.getElementById('several').files.length");
    ASSERT_TRUE(runUntil([&] { return count->done; }));
    ASSERT_NE(count->value, nullptr);
    EXPECT_EQ(jsc_value_to_int32(count->value), 0);

    // Several files chosen reach the page's input.
    several = evaluate(page.view(), "document.getElementById('several').click()");
    dialog = waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(dialog, nullptr);
    chooser = GTK_FILE_CHOOSER(dialog);
    // The folder holds just the two files, so selecting everything in it
    // chooses both (selecting them one by one keeps only the last).
    ASSERT_TRUE(chooseEverythingIn(chooser, folder.path(), 2));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(noDialogOpen());
    // The page learns of the files a moment after the chooser closes.
    EXPECT_TRUE(pageSaysSoon(
        page.view(), "Array.from(document.getElementById('several').files, f => f.name).sort().join(',')", "first.txt,second.txt"));

    // A single-file input allows one file only.
    auto one = evaluate(page.view(), "document.getElementById('one').click()");
    dialog = waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose a File to Upload");
    gtk_widget_destroy(dialog);
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(PageDialogs, FileChooserOffersThePagesTypesFirstAndAllFilesBeside)
{
    testing::TemporaryFolder folder;
    testing::writeFile(folder.path() / "REPORT.CSV", "a,b");
    testing::writeFile(folder.path() / "picture.png", "png");
    testing::writeFile(folder.path() / "notes.txt", "text");
    server.route("/typed", "<!doctype html><title>Typed</title><input type=file id=typed accept='.csv,image/*' multiple>");
    // The engine tells the chooser the input's types but not its
    // extensions; the window's page scripts tell the whole list.
    PageWindow scripted(true);
    ASSERT_TRUE(scripted.load(server.url("/typed")));
    auto typed = evaluate(scripted.view(), "document.getElementById('typed').click()");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_NE(dialog, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    std::vector<std::string> names;
    for (GSList* item = filters; item; item = item->next)
        names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
    g_slist_free(filters);
    EXPECT_EQ(names, (std::vector<std::string> { "Files the page accepts", "All files" }));
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(current), "Files the page accepts");
    // The page's filter takes its extension in any case and its types, and
    // nothing else.
    const auto passes = [&](const char* name, const char* type) {
        const std::string path = (folder.path() / name).string();
        GtkFileFilterInfo info {};
        info.contains
            = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE);
        info.filename = path.c_str();
        info.display_name = name;
        info.mime_type = type;
        return gtk_file_filter_filter(current, &info);
    };
    EXPECT_TRUE(passes("REPORT.CSV", "text/csv"));
    EXPECT_TRUE(passes("picture.png", "image/png"));
    EXPECT_FALSE(passes("notes.txt", "text/plain"));

    // Several chosen files all reach the page.
    gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(gtk_file_chooser_list_filters(chooser), 1)));
    ASSERT_TRUE(chooseEverythingIn(chooser, folder.path(), 3));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(noDialogOpen());
    EXPECT_TRUE(pageSaysSoon(scripted.view(), "Array.from(document.getElementById('typed').files, f => f.name).sort().join(',')",
        "REPORT.CSV,notes.txt,picture.png"));
}

TEST_F(PageDialogs, LeavingAPageThatAsksToStayIsConfirmed)
{
    server.route("/form",
        "<!doctype html><title>Form</title><body style='margin:0'><textarea style='width:100%;height:400px'></textarea>"
        "<script>addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'unsaved'; });"
        "addEventListener('mousedown', () => { document.title = 'touched'; });</script>");
    ASSERT_TRUE(page.load(server.url("/form")));
    // WebKit asks only once the user has interacted with the page.
    ASSERT_TRUE(g_spawn_command_line_sync("xdotool mousemove 100 100 click 1", nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(runUntil([&] { return g_strcmp0(webkit_web_view_get_title(page.view()), "touched") == 0; }));

    // What the engine does with the answer (its "close", which it may also
    // say after Stay, or not at all after Leave, when the page took longer
    // than it waits for) is the window's to handle: see the leaving tests.
    std::vector<bool> answers;
    page.dialogs().setOnLeaveAnswered([&](bool leave) { answers.push_back(leave); });
    struct Row {
        int response;
        bool leave;
    };
    for (const Row row : { Row { GTK_RESPONSE_CANCEL, false }, Row { GTK_RESPONSE_OK, true } }) {
        answers.clear();
        webkit_web_view_try_close(page.view());
        GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(buttonsOf(dialog), (std::vector<std::string> { "Stay on Page", "Leave Page" }));
        // The page's own text is not shown: a page must not word the question.
        EXPECT_EQ(headingOf(dialog), "Leave this page?");
        EXPECT_EQ(messageOf(dialog), "Changes you made may not be saved.");
        expectAPageDialog(dialog, "127.0.0.1:" + std::to_string(server.port()), page.window());
        gtk_dialog_response(GTK_DIALOG(dialog), row.response);
        EXPECT_TRUE(noDialogOpen());
        EXPECT_EQ(answers, std::vector<bool> { row.leave }) << "response " << row.response;
    }
}

TEST_F(PageDialogs, APageAskingOneDialogAfterAnotherCanBeStoppedUntilItLoadsAgain)
{
    // The first dialog is plain; the next one right after it offers to stop them.
    auto first = evaluate(page.view(), "alert('First')");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(stopOfferOf(dialog), nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return first->done; }));

    auto second = evaluate(page.view(), "confirm('Second')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    GtkToggleButton* offer = stopOfferOf(dialog);
    ASSERT_NE(offer, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(offer)), "Don't let this page show more dialogs");
    EXPECT_FALSE(gtk_toggle_button_get_active(offer));
    testing::screenshot("dialog-stop-offer");
    // Not taken, the offer changes nothing: the next comes as well, with it.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return second->done; }));
    EXPECT_TRUE(second->isTrue());

    auto third = evaluate(page.view(), "prompt('Third', 'x')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    offer = stopOfferOf(dialog);
    ASSERT_NE(offer, nullptr);
    gtk_toggle_button_set_active(offer, TRUE);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return third->done; }));
    EXPECT_EQ(third->string(), "x") << "the dialog that carried the offer is answered as usual";

    // Taken, the page's dialogs are answered at once: nothing, false, null.
    auto silenced = evaluate(page.view(), "String(alert('A')) + ',' + confirm('B') + ',' + prompt('C', 'c')");
    ASSERT_TRUE(runUntil([&] { return silenced->done; }));
    EXPECT_EQ(silenced->string(), "undefined,false,null");
    EXPECT_TRUE(noDialogOpen());

    // The same page loaded again shows its dialogs again, the first one plain.
    ASSERT_TRUE(page.load(server.url("/")));
    auto again = evaluate(page.view(), "alert('Again')");
    dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(messageOf(dialog), "Again");
    EXPECT_EQ(stopOfferOf(dialog), nullptr);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    ASSERT_TRUE(runUntil([&] { return again->done; }));
}

TEST_F(PageDialogs, AClosingWindowTakesItsDialogsAlong)
{
    auto prompt = evaluate(page.view(), "prompt('Still there?')");
    ASSERT_NE(waitForDialog(GTK_TYPE_MESSAGE_DIALOG), nullptr);
    page.close();
    EXPECT_TRUE(noDialogOpen());
    // The page's request was answered when the dialog went: asking again works.
    PageWindow second;
    ASSERT_TRUE(second.load(server.url("/")));
    auto chooser = evaluate(second.view(), "document.getElementById('one').click()");
    ASSERT_NE(waitForDialog(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
    second.close();
    EXPECT_TRUE(noDialogOpen());

    // A web view that goes while its window stays takes its dialog along too.
    PageWindow third;
    ASSERT_TRUE(third.load(server.url("/")));
    auto confirm = evaluate(third.view(), "confirm('Still there?')");
    GtkWidget* dialog = waitForDialog(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), third.window());
    gtk_widget_destroy(GTK_WIDGET(third.view()));
    EXPECT_TRUE(noDialogOpen());
}

} // namespace
} // namespace corvala::ui
