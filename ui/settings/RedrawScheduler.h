#pragma once

#include "core/settings/Observable.h"

#include <glib.h>

#include <functional>

namespace corvala::ui {

// Redraws a form after its model announces a change. The announcement comes
// before the model stores the new value, so the redraw waits for the main
// loop's next idle turn; several announcements make one redraw.
class RedrawScheduler {
public:
    RedrawScheduler(Observable& model, std::function<void()> redraw);
    ~RedrawScheduler();
    RedrawScheduler(const RedrawScheduler&) = delete;
    RedrawScheduler& operator=(const RedrawScheduler&) = delete;

private:
    static gboolean run(gpointer self);

    Observable& m_model;
    Observable::Token m_token;
    std::function<void()> m_redraw;
    guint m_idle = 0;
};

} // namespace corvala::ui
