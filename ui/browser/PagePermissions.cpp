/*
 * Settles the permission requests of one web view and answers its permission queries. A request is
 * turned into facts and put to PermissionRules with the page's role and the stored decisions, then
 * allowed or denied at once, or queued for the bar. A queued request is held in two places under
 * one id: the question in m_queue, the engine's object in m_requests. The user's answer, a new
 * load or the destructor draws answers from the queue, and settle() passes them on to the engine.
 */
#include "ui/browser/PagePermissions.h"

#include "core/browser/DialogOrigin.h"
#include "ui/base/SitePermissions.h"

#include <utility>

namespace corvala::ui {

namespace {

// A request of a class not tested here keeps the default type of PermissionRequestFacts and still
// goes to PermissionRules. Only user media requests fill in the audio, video and display flags.
PermissionRequestFacts factsOf(WebKitPermissionRequest* request)
{
    PermissionRequestFacts facts;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::Notifications;
    } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        facts.type = PermissionRequestType::UserMedia;
        facts.audio = webkit_user_media_permission_is_for_audio_device(media);
        facts.video = webkit_user_media_permission_is_for_video_device(media);
        facts.display = webkit_user_media_permission_is_for_display_device(media);
    } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::Geolocation;
    } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::DeviceInfo;
    } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::ClipboardRead;
    } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::WebsiteDataAccess;
    } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::PointerLock;
    } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
        facts.type = PermissionRequestType::MediaKeySystem;
    }
    return facts;
}

std::optional<URL> parseURI(const char* uri)
{
    if (!uri || !*uri)
        return std::nullopt;
    return URL::parseFromEngine(uri);
}

} // namespace

PagePermissions::PagePermissions(WebKitWebView* webView, GtkBox* content, RoleOf roleOf)
    : m_webView(webView)
    , m_content(content)
    , m_roleOf(std::move(roleOf))
{
    // The engine asks before any capture starts; without these switches a
    // page's getUserMedia and RTCPeerConnection do not exist at all.
    WebKitSettings* settings = webkit_web_view_get_settings(webView);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    m_connections.connect(webView, "permission-request", requested);
    m_connections.connect(webView, "query-permission-state", queried);
    m_connections.connect(webView, "load-changed", loadChanged);
}

PagePermissions::~PagePermissions()
{
    // The signals go first, so no request or load can come in while the queue is emptied; then the
    // bar's callback, which holds this object's address.
    m_connections.disconnectAll();
    if (m_bar)
        m_bar->onAnswer = nullptr;
    settle(m_queue.clear());
}

// An empty m_roleOf gives Foreign, since calling an empty std::function would throw.
PageRole PagePermissions::roleOfPage() const
{
    return m_roleOf ? m_roleOf(parseURI(webkit_web_view_get_uri(m_webView))) : PageRole::Foreign;
}

// Returns TRUE on every path, which tells the engine the request is taken care of and keeps its
// default handler from running; after ask() the reply may come much later.
gboolean PagePermissions::requested(WebKitWebView* webView, WebKitPermissionRequest* request, gpointer data)
{
    auto* self = static_cast<PagePermissions*>(data);
    const auto page = parseURI(webkit_web_view_get_uri(webView));
    const auto origin = PermissionRules::origin(page);
    const PageRole role = origin ? self->roleOfPage() : PageRole::Foreign;
    const auto facts = factsOf(request);
    // Stored decisions are looked up by origin, so a page without one has none.
    const auto verdict = PermissionRules::decide(facts, role, [&](PermissionKind kind) -> std::optional<PermissionDecision> {
        return origin ? SitePermissions::store().decision(*origin, kind) : std::nullopt;
    });
    switch (verdict.handling) {
    case PermissionHandling::Allow:
        webkit_permission_request_allow(request);
        return TRUE;
    case PermissionHandling::Deny:
        webkit_permission_request_deny(request);
        return TRUE;
    case PermissionHandling::Ask:
        self->ask(request, *origin, DialogOrigin::origin(page).value_or(*origin), verdict.kinds);
        return TRUE;
    }
    // Reached only with a handling outside the three cases; the request still gets a reply.
    webkit_permission_request_deny(request);
    return TRUE;
}

void PagePermissions::ask(
    WebKitPermissionRequest* request, const std::string& origin, const std::string& host, std::vector<PermissionKind> kinds)
{
    // The entry must be in m_requests before add(), because showCurrent() looks the text up by id,
    // and the text must be made before kinds is moved into the queue. The entry's own reference
    // keeps the request alive after the signal handler returns.
    const unsigned id = m_nextId++;
    // The question's text is made now, while the page that asks is shown.
    m_requests.emplace(id, Pending { GObjectPtr<WebKitPermissionRequest>::ref(request), PermissionRules::question(host, kinds) });
    if (m_queue.add({ id, origin, std::move(kinds) }))
        showCurrent();
}

void PagePermissions::showCurrent()
{
    const auto* question = m_queue.current();
    if (!question) {
        if (m_bar)
            m_bar->hide();
        return;
    }
    // Made on the first question and reused after that. The bar is packed behind the box's other
    // children, then moved to position 0, the top.
    if (!m_bar) {
        m_bar = std::make_unique<PermissionBar>();
        m_bar->onAnswer = [this](bool allow, bool remember) { answered(allow, remember); };
        gtk_box_pack_start(m_content, m_bar->widget(), FALSE, FALSE, 0);
        gtk_box_reorder_child(m_content, m_bar->widget(), 0);
    }
    const auto found = m_requests.find(question->id);
    m_bar->ask(found == m_requests.end() ? std::string() : found->second.question, PermissionRules::remembersByDefault(question->kinds));
}

void PagePermissions::answered(bool allow, bool remember)
{
    const auto* question = m_queue.current();
    if (!question)
        return;
    // Saved before m_queue.answer(), whose lookup reads the same store, so a decision just
    // remembered is there to be found. Without remember the lookup gives nothing, even where the
    // store holds a decision.
    if (remember) {
        for (PermissionKind kind : question->kinds)
            SitePermissions::remember(question->origin, kind, allow ? PermissionDecision::Allow : PermissionDecision::Block);
    }
    settle(m_queue.answer(allow, [remember](const std::string& origin, PermissionKind kind) -> std::optional<PermissionDecision> {
        return remember ? SitePermissions::store().decision(origin, kind) : std::nullopt;
    }));
    // The bar hid itself before calling here, so this brings up the next question, if there is
    // one.
    showCurrent();
}

void PagePermissions::settle(const std::vector<PermissionQueue::Answer>& answers)
{
    for (const auto& answer : answers) {
        const auto found = m_requests.find(answer.id);
        if (found == m_requests.end())
            continue;
        // Taken out of the map before the reply, so an id is answered once; the local reference
        // holds the request until the engine has been told.
        const auto request = std::move(found->second.request);
        m_requests.erase(found);
        if (answer.allow)
            webkit_permission_request_allow(request.get());
        else
            webkit_permission_request_deny(request.get());
    }
}

void PagePermissions::pageLeft()
{
    settle(m_queue.clear());
    showCurrent();
}

void PagePermissions::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    // Another page (or the same one again) replaces the one that asked.
    if (event == WEBKIT_LOAD_STARTED)
        static_cast<PagePermissions*>(data)->pageLeft();
}

gboolean PagePermissions::queried(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data)
{
    auto* self = static_cast<PagePermissions*>(data);
    WebKitSecurityOrigin* securityOrigin = webkit_permission_state_query_get_security_origin(query);
    std::optional<std::string> origin;
    if (securityOrigin) {
        origin = PermissionRules::origin(webkit_security_origin_get_protocol(securityOrigin) ?: "",
            webkit_security_origin_get_host(securityOrigin) ?: "", webkit_security_origin_get_port(securityOrigin));
    }
    const char* name = webkit_permission_state_query_get_name(query);
    const std::string feature = name ? name : "";
    // The role is looked up for the origin the query names, not for the address the view shows;
    // the slash gives that origin a path to parse.
    const PageRole role = origin && self->m_roleOf ? self->m_roleOf(URL::parse(*origin + "/")) : PageRole::Foreign;
    const auto kind = PermissionRules::kindOfFeature(feature);
    const auto remembered = origin && kind ? SitePermissions::store().decision(*origin, *kind) : std::nullopt;
    switch (PermissionRules::query(feature, role, remembered)) {
    case PermissionRules::QueryAnswer::Granted:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
        break;
    case PermissionRules::QueryAnswer::Denied:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
        break;
    case PermissionRules::QueryAnswer::Prompt:
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
        break;
    }
    return TRUE;
}

} // namespace corvala::ui
