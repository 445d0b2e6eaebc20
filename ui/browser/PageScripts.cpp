#include "ui/browser/PageScripts.h"

#include "ui/base/Compat.h"

namespace corvala::ui::PageScripts {

namespace {

constexpr const char* printScript = "window.print = function () { window.webkit.messageHandlers.print.postMessage(null); };";
constexpr const char* keepSignedInScript = "(function () { var keep = document.querySelector(\"form[action='/login'] "
                                           "input[name='keep']\"); if (keep) { keep.checked = true; } })();";

// WebKitGTK's 4.1 API does not tell a navigation from a link with a download
// attribute. This script, in a world of its own that pages cannot reach, says
// which address such a click is about to load. It listens last (bubbling, on
// the window) so that a click the page cancels is never reported: a stale
// report would turn the next plain link to that address into a download.
constexpr const char* downloadLinkWorld = "corvala";
constexpr const char* downloadLinkScript
    = "window.addEventListener('click', function (event) {"
      " if (event.defaultPrevented) { return; }"
      " var link = event.target && event.target.closest ? event.target.closest('a[download]') : null;"
      " if (link && link.href) { window.webkit.messageHandlers.downloadLink.postMessage(String(link.href)); }"
      " }, false);";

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
    compat::registerScriptMessageHandlerInWorld(manager.get(), downloadLinkMessage, downloadLinkWorld);
    g_autoptr(WebKitUserScript) downloadLinks = webkit_user_script_new_for_world(downloadLinkScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, downloadLinkWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), downloadLinks);
    return manager;
}

} // namespace corvala::ui::PageScripts
