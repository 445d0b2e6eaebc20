/*
 * Keeps one PermissionStore in ProcessState, loaded by whichever call needs it first. A change
 * goes into the store in memory, then to its file, then to the web context if there is one. A
 * context made after a change learns of it through its own call of tellEngine().
 */
#include "ui/base/SitePermissions.h"

#include "ui/base/ProcessState.h"

namespace corvala::ui::SitePermissions {

namespace {

PermissionStore& mutableStore()
{
    auto& permissions = ProcessState::get().permissions;
    if (!permissions)
        permissions = PermissionStore::load();
    return *permissions;
}

GList* securityOrigins(const std::vector<std::string>& origins)
{
    GList* list = nullptr;
    for (const auto& origin : origins) {
        // An origin for which no object is made is left out, so the list can be shorter than
        // `origins`.
        if (WebKitSecurityOrigin* made = webkit_security_origin_new_for_uri(origin.c_str()))
            list = g_list_prepend(list, made);
    }
    // Prepending and reversing once keeps the order without walking the list for each append.
    return g_list_reverse(list);
}

void saved(const PermissionStore& store)
{
    if (Result<void> result = store.save(); !result)
        g_warning("%s", result.error().description.c_str());
    if (WebKitWebContext* context = ProcessState::get().webContext.get())
        tellEngine(context);
}

} // namespace

const PermissionStore& store()
{
    return mutableStore();
}

void remember(const std::string& origin, PermissionKind kind, PermissionDecision decision)
{
    auto& store = mutableStore();
    store.set(origin, kind, decision);
    saved(store);
}

void reset(const std::string& origin, PermissionKind kind)
{
    auto& store = mutableStore();
    // When the store's reset() returns false, neither the file nor the engine is touched.
    if (store.reset(origin, kind))
        saved(store);
}

void tellEngine(WebKitWebContext* context)
{
    const auto [allowed, blocked] = store().notificationOrigins();
    GList* allowedList = securityOrigins(allowed);
    GList* blockedList = securityOrigins(blocked);
    webkit_web_context_initialize_notification_permissions(context, allowedList, blockedList);
    // The lists still belong to this function after the call, so the cells and the origin
    // references are both released here.
    g_list_free_full(allowedList, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    g_list_free_full(blockedList, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

} // namespace corvala::ui::SitePermissions
