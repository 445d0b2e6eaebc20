#include "ui/browser/WebContext.h"

#include "core/base/AttachedOwner.h"
#include "core/base/Paths.h"
#include "core/base/PrivateFolders.h"
#include "core/browser/SpellChecking.h"
#include "ui/base/ProcessState.h"
#include "ui/base/Rendering.h"
#include "ui/base/SitePermissions.h"
#include "ui/base/Timeline.h"
#include "ui/browser/Downloads.h"

#include <enchant.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvala::ui::WebContext {

namespace {

void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    const auto downloads = attachedWeak<WindowDownloads>(view);
    if (!downloads) {
        // Nobody could say where it goes or tell of its end.
        webkit_download_cancel(download);
        return;
    }
    downloads->track(download);
}

// The locale's languages with an installed dictionary, asked of enchant,
// which WebKit checks the spelling with.
std::vector<std::string> spellCheckingLanguages()
{
    std::vector<std::string> localeNames;
    for (const char* const* name = g_get_language_names(); name && *name; ++name)
        localeNames.emplace_back(*name);
    EnchantBroker* broker = enchant_broker_init();
    const auto languages = SpellChecking::languages(
        localeNames, [broker](const std::string& language) { return broker && enchant_broker_dict_exists(broker, language.c_str()) == 1; });
    if (broker)
        enchant_broker_free(broker);
    return languages;
}

} // namespace

void startSpellChecking()
{
    // Loading the dictionaries costs the start tens of milliseconds and the
    // process some megabytes, so it waits for the first text field a page
    // focuses; the engine then checks what is typed from there on.
    auto& state = ProcessState::get();
    if (state.spellCheckingStarted)
        return;
    state.spellCheckingStarted = true;
    WebKitWebContext* context = shared();
    const auto languages = spellCheckingLanguages();
    std::vector<const char*> list;
    for (const auto& language : languages)
        list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

namespace {

GObjectPtr<WebKitWebContext> makeContext()
{
    const auto data = Paths::webData();
    const auto cache = Paths::webCache();
    // Before the engine opens them, so the cookie file is private from its
    // first byte; a folder that cannot be made leaves WebKit to fail on its
    // own terms.
    PrivateFolders::secureUserData();
    g_autoptr(WebKitWebsiteDataManager) manager
        = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // Without a cookie store on disk every session ends with the process,
    // and a sign-in the user asked to keep would not outlive a restart.
    const auto cookies = data / "cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager));
    // Must happen before the context's first web view exists.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    // The context lives as long as the process, so the handler never outlives it.
    g_signal_connect(context.get(), "download-started", G_CALLBACK(downloadStarted), nullptr);
    g_signal_connect(context.get(), "initialize-notification-permissions", G_CALLBACK(SitePermissions::tellEngine), nullptr);
    return context;
}

} // namespace

WebKitWebContext* shared()
{
    auto& context = ProcessState::get().webContext;
    if (!context)
        context = makeContext();
    return context.get();
}

GObjectPtr<WebKitWebView> makeWebView(WebKitWebView* related, WebKitUserContentManager* contentManager)
{
    GtkWidget* view = related
        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", contentManager, nullptr))
        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared(), "user-content-manager", contentManager, nullptr));
    auto webView = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(view));
    Timeline::mark("web view made");
    WebKitSettings* settings = webkit_web_view_get_settings(webView.get());
    applyRendering(settings);
    // The back and forward swipes keep a snapshot of every page they could
    // swipe to: about 265 MB more in this process after a hundred
    // navigations. The mouse's side buttons, the Back and Forward keys and
    // Alt+Left/Right go back and forward without them.
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    return webView;
}

void setDownloads(WebKitWebView* view, std::weak_ptr<WindowDownloads> downloads)
{
    attachWeak(view, std::move(downloads));
}

bool allowCertificate(const std::string& host, GTlsCertificate* certificate, const std::string& fingerprint)
{
    if (!certificate || !ProcessState::get().allowedCertificates.emplace(host, fingerprint).second)
        return false;
    webkit_web_context_allow_tls_certificate_for_host(shared(), certificate, host.c_str());
    return true;
}

} // namespace corvala::ui::WebContext
