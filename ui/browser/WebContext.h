#pragma once

#include "core/base/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace corvala::ui {

class WindowDownloads;

// The one web context of the process: its data and cache folders, the cookie
// store on disk, the sandbox, and the hand-off of every download a page starts
// to the downloads of the window it started in.
namespace WebContext {

// Made on first use; it lives as long as the process.
WebKitWebContext* shared();

// A web view on the shared context with the window's settings. related: the
// view it must share a web process with (a page's opener, or a view that
// started the process ahead of time), else null.
GObjectPtr<WebKitWebView> makeWebView(WebKitWebView* related, WebKitUserContentManager* contentManager);

// Where the downloads that pages in the view start are handed while they
// live; a download nobody takes is cancelled.
void setDownloads(WebKitWebView* view, std::weak_ptr<WindowDownloads> downloads);

// Turns on spell checking in the locale's languages, once: when a page first
// focuses a text field (PageScripts tells of it).
void startSpellChecking();

// Accepts the certificate for the host in every web view from now on; the
// engine cannot take this back before the process ends. Answers false when
// it was accepted already.
bool allowCertificate(const std::string& host, GTlsCertificate* certificate, const std::string& fingerprint);

} // namespace WebContext

} // namespace corvala::ui
