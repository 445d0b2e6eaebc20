#pragma once

#include "core/base/Appearance.h"
#include "core/base/GObjectPtr.h"
#include "core/browser/PermissionStore.h"
#include "core/browser/TrustedCertificatesCache.h"
#include "ui/base/Rendering.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvala::ui {

// Defined by the browser layer, which makes it (RunDownloads::get()).
class RunDownloads;

// Everything in the display layer that lives as long as the process, in one
// place. Each part is one of a kind by nature: the engine reads the rendering
// choice once, at start; every window shares one web context (one cookie
// store, one set of web processes); the print settings carry what the user
// picked in one print dialog to the next; a style sheet is added to the screen
// once and stays; libhandy's style manager starts once; the run's downloads
// outlive the windows they started in, and the Downloads window lists them
// all. The state is made on
// first use and never destroyed: the web context must not be torn down by a
// static destructor after the toolkit has gone.
struct ProcessState {
    static ProcessState& get();

    // The path chooseRendering() took, and whether the user had set
    // WEBKIT_DISABLE_COMPOSITING_MODE before it ran.
    RenderingPath renderingPath = RenderingPath::Default;
    bool userChoseCompositing = false;

    // Made by WebContext::shared() on first use.
    GObjectPtr<WebKitWebContext> webContext;
    // Whether spell checking has started on it (with the first text field
    // a page focused), and the certificates it accepts for a host, by host
    // and fingerprint: the engine cannot take either back.
    bool spellCheckingStarted = false;
    std::set<std::pair<std::string, std::string>> allowedCertificates;

    // The decisions the user asked to remember for pages, read from their
    // file with the first question a page asks or the engine's first web
    // process, and kept in step with it: every window and the settings
    // window see the same.
    std::optional<PermissionStore> permissions;
    // The pages' notifications on the desktop, by the name each is shown
    // under, with the view that sent it: a click on one reaches its window
    // whichever window it came from, and the application has one desktop.
    struct PageNotification {
        GObjectPtr<WebKitNotification> notification;
        GObjectPtr<WebKitWebView> view;
        // The page's own close of it, heard while it is shown under this name.
        SignalConnection closed;
    };
    std::map<std::string, PageNotification> pageNotifications;

    // The trusted certificates' file as last read: every own load asks it,
    // and it is read again only when it changes.
    std::optional<TrustedCertificatesCache> trustedCertificates;

    // Every print job works on a copy of these.
    GObjectPtr<GtkPrintSettings> printSettings;
    // Runs the print dialog in place of GTK's; set by tests only.
    std::function<void(WebKitPrintOperation*, GtkWindow*)> runPrintDialog;

    // This run's downloads, from every window: their records, the ones the
    // engine still runs (it may report on them until the process ends) and
    // the Downloads window. Made with the first window's download bar.
    std::shared_ptr<RunDownloads> downloads;

    // The names of the style sheets already added to the default screen.
    std::set<std::string> installedStyles;

    // The engine's own states of a web view's accessible, which
    // describePageToScreenReaders widens for the engine's one class, once.
    AtkStateSet* (*enginePageStates)(AtkObject*) = nullptr;

    // What followDesktopAppearance() found before libhandy started; set once
    // it has run.
    std::optional<Appearance::Facts> appearanceFacts;
    // Until then, once followDesktopAppearanceWhenDue() has asked: what the
    // desktop answered of its look.
    bool styleManagerAwaited = false;
    Appearance::DesktopLook desktopLook = Appearance::DesktopLook::Pending;
    // While the style manager waits on a light desktop: whether the desktop's
    // look is watched, by the settings portal's SettingChanged (0 when not
    // subscribed) or, without a portal, by the desktop's own settings, and the
    // watches on GTK's settings.
    bool lookWatched = false;
    guint lookSubscription = 0;
    std::vector<GObjectPtr<GSettings>> desktopSettings;
    std::vector<SignalConnection> lookWatches;

    // Whether the process's first page has loaded, and what waits for it
    // (FirstPage).
    bool firstPageLoaded = false;
    bool firstPageWatched = false;
    std::vector<std::function<void()>> afterFirstPage;
};

// Adds the style sheet to the default screen the first time it is asked for
// under that name; later calls do nothing. Without a screen nothing is added,
// and the next call tries again.
void installStyleOnce(const std::string& name, const char* css);

} // namespace corvala::ui
