/*
 * Shows a downloaded file on the desktop as a chain of asynchronous steps, or opens it in one
 * call. A single Revealing carries the current step and the addresses; runStep starts the step,
 * its callback reports success or failure to stepEnded, and Reveal::next picks what follows until
 * Done. Exactly one owner holds the Revealing at a time, and it is freed when the chain reaches
 * Done.
 */
#include "ui/browser/DownloadReveal.h"

#include "core/browser/DownloadReveal.h"
#include "ui/base/DefaultApplication.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace corvala::ui {

namespace {

// A file manager that takes longer than this to answer is treated as absent.
constexpr int revealTimeoutMilliseconds = 10000;

struct Revealing {
    Reveal::Step step;
    Reveal::Addresses addresses;
};

void runStep(std::unique_ptr<Revealing> revealing);

// Carries on with the step after the one that just ended.
void stepEnded(std::unique_ptr<Revealing> revealing, bool succeeded)
{
    revealing->step = Reveal::next(revealing->step, succeeded);
    runStep(std::move(revealing));
}

void showItemsAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes back the ownership that release() gave to the pending call, so the state is freed on
    // every path from here.
    std::unique_ptr<Revealing> revealing(static_cast<Revealing*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    stepEnded(std::move(revealing), reply != nullptr);
}

void sessionBusReady(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Revealing> revealing(static_cast<Revealing*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    // A missing session bus counts as a failed step, not as the end: Reveal::next still decides
    // what comes after.
    if (!bus) {
        stepEnded(std::move(revealing), false);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", revealing->addresses.file.c_str());
    // The empty startup id: the file manager raises its window by its own means.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, revealTimeoutMilliseconds, nullptr,
        showItemsAnswered, revealing.release());
}

void runStep(std::unique_ptr<Revealing> revealing)
{
    switch (revealing->step) {
    case Reveal::Step::ShowInFileManager:
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, sessionBusReady, revealing.release());
        return;
    case Reveal::Step::OpenFolder: {
        // Copied out first, because the next line moves the Revealing away.
        const std::string folder = revealing->addresses.folder;
        // A lambda holding the unique_ptr itself could not be copied; the shared holder can. The
        // callback empties it, so it must run at most once.
        auto held = std::make_shared<std::unique_ptr<Revealing>>(std::move(revealing));
        openInDefaultApplication(folder, nullptr, [held](bool opened) { stepEnded(std::move(*held), opened); });
        return;
    }
    case Reveal::Step::Done:
        return;
    }
}

} // namespace

void revealDownloadedFile(const std::filesystem::path& file)
{
    if (auto addresses = Reveal::addressesOf(file))
        runStep(std::make_unique<Revealing>(Revealing { Reveal::first, std::move(*addresses) }));
}

void openDownloadedFile(const std::filesystem::path& file)
{
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    openInDefaultApplication(uri);
}

} // namespace corvala::ui
