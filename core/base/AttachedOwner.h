#pragma once

#include <glib-object.h>

#include <memory>

namespace corvala {

// The one way to hang a C++ object on a GObject (a dialog, a window, a web
// view): the GObject owns it from then on and deletes it when the GObject is
// finalized, or when another object of the same type takes its place. Each
// type has a slot of its own, keyed by the type rather than by a string, so
// that two files never meet under one name and a slot is never read as the
// wrong type.
//
// A GObject lets go of its signal handlers before it deletes what hangs on
// it, so a handler of the GObject's own whose data is its attached owner may
// be connected plainly (g_signal_connect): it cannot outlive its data.
namespace attached {

inline GQuark keyFor(const void* tag)
{
    g_autofree char* name = g_strdup_printf("corvala-attached-%p", tag);
    return g_quark_from_string(name);
}

// Its address alone matters: one per type.
template <typename T> inline const char tag = 0;

template <typename T> GQuark key()
{
    static const GQuark quark = keyFor(&tag<T>);
    return quark;
}

} // namespace attached

// Hands `owned` to `object`; an object of the same type hung there before is
// deleted. A null `owned` just deletes that one.
template <typename T> void attachOwner(gpointer object, std::unique_ptr<T> owned)
{
    g_object_set_qdata_full(G_OBJECT(object), attached::key<T>(), owned.release(), [](gpointer data) { delete static_cast<T*>(data); });
}

// What hangs on `object` (which may be null), or null.
template <typename T> T* ownerOf(gpointer object)
{
    return object ? static_cast<T*>(g_object_get_qdata(G_OBJECT(object), attached::key<T>())) : nullptr;
}

// Takes what hangs on `object` back, undeleted.
template <typename T> std::unique_ptr<T> detachOwner(gpointer object)
{
    return std::unique_ptr<T>(static_cast<T*>(g_object_steal_qdata(G_OBJECT(object), attached::key<T>())));
}

// A GObject that only points at a C++ object it does not own (the window at
// its controller) holds a weak pointer to it, so it never points at one that
// has gone.
template <typename T> void attachWeak(gpointer object, std::weak_ptr<T> watched)
{
    attachOwner(object, std::make_unique<std::weak_ptr<T>>(std::move(watched)));
}

// The C++ object `object` points at while it lives, or null.
template <typename T> std::shared_ptr<T> attachedWeak(gpointer object)
{
    const auto* watched = ownerOf<std::weak_ptr<T>>(object);
    return watched ? watched->lock() : nullptr;
}

} // namespace corvala
