#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace corvala::ui {

// The web view as a screen reader meets it when the focus comes back to the
// page. WebKitGTK 2.50 gives the view's accessible (the socket the page's
// own tree plugs into) no name and none of a focusable widget's states, so a
// screen reader calls the page an unnamed, greyed-out filler. The view's
// accessible here carries the page's title as its name and the view's own
// enabled, sensitive, focusable, focused, visible and showing states.
void describePageToScreenReaders(WebKitWebView* webView);
void namePageForScreenReaders(WebKitWebView* webView, const std::string& title);

} // namespace corvala::ui
