#include "ui/browser/HangWatch.h"

#include "core/base/URL.h"
#include "core/browser/PageResponsiveness.h"

namespace corvala::ui {

HangWatch::HangWatch(WebKitWebView* webView, CoverView& cover)
    : m_webView(webView)
    , m_cover(cover)
{
    m_connections.connect(webView, "notify::is-web-process-responsive", responsivenessChanged);
}

HangWatch::~HangWatch()
{
    m_connections.disconnectAll();
}

void HangWatch::responsivenessChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<HangWatch*>(data)->changed();
}

void HangWatch::changed()
{
    if (!webkit_web_view_get_is_web_process_responsive(m_webView)) {
        if (!m_grace.isPending())
            m_grace.start(PageResponsiveness::graceMilliseconds, [this] { tell(); });
        return;
    }
    m_grace.cancel();
    if (m_cover.isShown() && m_cover.state() == CoverView::State::NotResponding)
        m_cover.hide();
}

void HangWatch::tell()
{
    // Whatever the cover already says (a start, a problem) stays.
    if (webkit_web_view_get_is_web_process_responsive(m_webView) || m_cover.isShown())
        return;
    const char* uri = webkit_web_view_get_uri(m_webView);
    const auto page = uri && *uri ? URL::parseFromEngine(uri) : std::nullopt;
    m_cover.notResponding(
        PageResponsiveness::text(page),
        [this] {
            m_cover.hide();
            // Still stuck after a while, it is said again.
            changed();
        },
        [this] {
            m_cover.hide();
            // The engine's end of the process reloads the page (see the
            // window's web-process-terminated handler).
            m_endedOnPurpose = true;
            webkit_web_view_terminate_web_process(m_webView);
        });
}

} // namespace corvala::ui
