#pragma once

#include "core/base/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace corvala::ui::PageScripts {

// The script message a click on a link with a download attribute is reported
// under, with the link's address as its text.
inline constexpr const char* downloadLinkMessage = "downloadLink";

// The script message a click on a link whose rel asks for an opener
// (rel="opener", without "noopener" or "noreferrer") is reported under, with
// the link's address as its text.
inline constexpr const char* openerLinkMessage = "openerLink";

// The script message a page sends, once, when it first focuses a field that
// takes text.
inline constexpr const char* editingMessage = "editing";

// The script message a click on a file input is reported under, with the
// input's accept list as its text.
inline constexpr const char* uploadAcceptMessage = "uploadAccept";

// A content manager for one web view, so that a page's message always tells
// which view sent it, holding what every page of a window gets: window.print
// replaced by a message to the window, the login form's "keep me signed in"
// ticked, the report of a download link's click, of a click on a link that
// asks for an opener and of the first text field focused, which starts spell
// checking. The print message's handler is
// PrintHandler's to register.
GObjectPtr<WebKitUserContentManager> makeContentManager();

// The accept list of the file input last clicked in the view, once; nothing
// when none was reported (a view without these scripts).
std::optional<std::string> takeUploadAccept(WebKitWebView* webView);

} // namespace corvala::ui::PageScripts
