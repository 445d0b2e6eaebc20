/*
 * Runs ImageMagick's import on the root window and waits for it to exit, so the test does not move
 * on while the picture is being taken.
 */
#include "tests/support/gui/Screenshot.h"

#include "tests/support/TestSupport.h"

#include <glib.h>

#include <filesystem>

namespace corvala::testing {

void screenshot(const std::string& name)
{
    const char* folder = g_getenv("CORVALA_SCREENSHOTS");
    // A variable that is set but empty counts as unset.
    if (!folder || !*folder)
        return;
    std::filesystem::create_directories(folder);
    // A window's title or state arrives before its next frame is drawn.
    runFor(std::chrono::milliseconds(800));
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    const char* argv[] = { "import", "-window", "root", file.c_str(), nullptr };
    // The output, status and error pointers are all null, so a missing import does not fail the
    // test.
    g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace corvala::testing
