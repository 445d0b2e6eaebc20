#pragma once

#include "core/browser/PermissionStore.h"

#include <webkit2/webkit2.h>

#include <string>

// The remembered decisions of the process, shared by the windows (which ask
// and answer pages) and the settings window (which lists and resets them).
// Every change is saved at once and reaches the engine at once.
namespace corvala::ui::SitePermissions {

// Read from its file on first use.
const PermissionStore& store();

// Keeps the user's answer and saves it; a failed save leaves it in force
// for this run and says why in the error output.
void remember(const std::string& origin, PermissionKind kind, PermissionDecision decision);
// Forgets a decision, so that the next request of its kind asks again.
void reset(const std::string& origin, PermissionKind kind);

// Gives the engine the notification decisions, so that a page's
// Notification.permission is right before any of its scripts runs.
void tellEngine(WebKitWebContext* context);

} // namespace corvala::ui::SitePermissions
