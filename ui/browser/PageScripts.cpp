#include "ui/browser/PageScripts.h"

#include "core/base/AttachedOwner.h"
#include "ui/base/Compat.h"
#include "ui/browser/WebContext.h"

#include <memory>
#include <string>

namespace corvala::ui::PageScripts {

namespace {

constexpr const char* printScript = "window.print = function () { window.webkit.messageHandlers.print.postMessage(null); };";
constexpr const char* keepSignedInScript = "(function () { var keep = document.querySelector(\"form[action='/login'] "
                                           "input[name='keep']\"); if (keep) { keep.checked = true; } })();";

// A script world of Corvala's own, which pages cannot reach.
constexpr const char* ownWorld = "corvala";

// WebKitGTK's 4.1 API does not tell a navigation from a link with a download
// attribute, nor say whether a link's rel asks for an opener (a target=_blank
// link's window otherwise gets none, and so runs apart from its opener). This
// script says which address such a click is about to load. It listens last
// (bubbling, on the window) so that a click the page cancels is never
// reported: a stale report would turn the next plain link to that address into
// a download.
constexpr const char* downloadLinkScript
    = "window.addEventListener('click', function (event) {"
      " if (event.defaultPrevented) { return; }"
      " var link = event.target && event.target.closest ? event.target.closest('a[download]') : null;"
      " if (link && link.href) { window.webkit.messageHandlers.downloadLink.postMessage(String(link.href)); }"
      " var related = event.target && event.target.closest ? event.target.closest('a[href][rel]') : null;"
      " var rel = related ? ' ' + String(related.rel).toLowerCase().split(/[\\t\\n\\f\\r ]+/).join(' ') + ' ' : '';"
      " if (rel.indexOf(' opener ') >= 0 && rel.indexOf(' noopener ') < 0 && rel.indexOf(' noreferrer ') < 0) {"
      "  window.webkit.messageHandlers.openerLink.postMessage(String(related.href)); }"
      " }, false);";

// WebKitGTK's 4.1 API gives the chooser a file input's MIME types but not its
// extensions (accept=".csv"). This script tells the input's whole accept list
// as it is clicked, by the user or by the page's script, before the engine
// asks for the chooser.
constexpr const char* uploadAcceptScript = "document.addEventListener('click', function (event) {"
                                           " var input = event.target;"
                                           " if (input instanceof HTMLInputElement && input.type === 'file') {"
                                           "  window.webkit.messageHandlers.uploadAccept.postMessage(String(input.accept || '')); }"
                                           " }, true);";

// The last accept list a click reported, kept by the content manager until
// the chooser takes it.
struct UploadAccept {
    std::string accept;
};

void uploadAcceptReported(WebKitUserContentManager* manager, gpointer message, gpointer)
{
    attachOwner(manager, std::make_unique<UploadAccept>(UploadAccept { compat::scriptMessageText(message) }));
}

// Tells, from the same world, of the first focus on a field that takes text
// (the ones the engine checks the spelling of), in any frame.
constexpr const char* editingScript = "(function () {"
                                      " function takesText(t) {"
                                      "  if (!t) { return false; }"
                                      "  if (t.isContentEditable || t.localName === 'textarea') { return true; }"
                                      "  return t.localName === 'input' && /^(text|search|email|url|tel)$/.test(t.type);"
                                      " }"
                                      " function focused(event) {"
                                      "  if (!takesText(event.target)) { return; }"
                                      "  window.removeEventListener('focusin', focused, true);"
                                      "  window.webkit.messageHandlers.editing.postMessage(null);"
                                      " }"
                                      " window.addEventListener('focusin', focused, true);"
                                      " })();";

void editingStarted(WebKitUserContentManager*, gpointer, gpointer)
{
    // Loading the dictionaries holds the main loop for tens of milliseconds,
    // so it waits until nothing else does: a page that focuses a field as it
    // loads is shown first.
    g_idle_add_full(
        G_PRIORITY_LOW,
        +[](gpointer) -> gboolean {
            WebContext::startSpellChecking();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

} // namespace

GObjectPtr<WebKitUserContentManager> makeContentManager()
{
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    g_autoptr(WebKitUserScript) print = webkit_user_script_new(
        printScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), print);
    g_autoptr(WebKitUserScript) keep = webkit_user_script_new(
        keepSignedInScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), keep);
    compat::registerScriptMessageHandlerInWorld(manager.get(), downloadLinkMessage, ownWorld);
    compat::registerScriptMessageHandlerInWorld(manager.get(), openerLinkMessage, ownWorld);
    g_autoptr(WebKitUserScript) downloadLinks = webkit_user_script_new_for_world(
        downloadLinkScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), downloadLinks);
    compat::registerScriptMessageHandlerInWorld(manager.get(), editingMessage, ownWorld);
    g_autoptr(WebKitUserScript) editing = webkit_user_script_new_for_world(
        editingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), editing);
    // The handler needs nothing of the manager, so it never has to be let go.
    const std::string signal = std::string("script-message-received::") + editingMessage;
    g_signal_connect(manager.get(), signal.c_str(), G_CALLBACK(editingStarted), nullptr);
    compat::registerScriptMessageHandlerInWorld(manager.get(), uploadAcceptMessage, ownWorld);
    g_autoptr(WebKitUserScript) uploads = webkit_user_script_new_for_world(
        uploadAcceptScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), uploads);
    const std::string uploadSignal = std::string("script-message-received::") + uploadAcceptMessage;
    g_signal_connect(manager.get(), uploadSignal.c_str(), G_CALLBACK(uploadAcceptReported), nullptr);
    return manager;
}

std::optional<std::string> takeUploadAccept(WebKitWebView* webView)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(webView);
    const auto reported = manager ? detachOwner<UploadAccept>(manager) : nullptr;
    if (!reported)
        return std::nullopt;
    return reported->accept;
}

} // namespace corvala::ui::PageScripts
