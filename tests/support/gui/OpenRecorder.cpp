/*
 * Points the desktop's defaults at a shell script that appends its first argument to a log, then
 * reads that log back. The constructor writes the script, a desktop entry that runs it and the
 * mimeapps.list that selects the entry. opened() parses the log afresh on each call and waitFor()
 * polls it, so the log's path is the only state kept.
 */
#include "tests/support/gui/OpenRecorder.h"

#include "tests/support/TestSupport.h"

#include <glib.h>

#include <algorithm>
#include <sstream>

namespace corvala::testing {

const std::vector<std::string> OpenRecorder::everyType { "x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
    "x-scheme-handler/tel", "x-scheme-handler/file", "x-scheme-handler/smb", "text/plain", "text/html", "inode/directory",
    "application/x-shellscript" };

OpenRecorder::OpenRecorder(const std::vector<std::string>& types)
{
    const std::filesystem::path home = g_get_home_dir();
    m_log = home / "opened.txt";
    const auto script = home / "recorder.sh";
    // The mode is 0755 because the desktop entry's Exec line runs the script directly. Passing the
    // address as an argument to '%s\n' keeps its percent signs and backslashes literal.
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_log.string() + "'\n", 0755);
    std::string mimeTypes;
    std::string defaults = "[Default Applications]\n";
    for (const auto& type : types) {
        mimeTypes += type + ";";
        defaults += type + "=corvala-recorder.desktop\n";
    }
    writeFile(std::filesystem::path(g_get_user_data_dir()) / "applications" / "corvala-recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() + " %u\nMimeType=" + mimeTypes + "\nNoDisplay=true\n");
    writeFile(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list", defaults);
}

std::vector<std::string> OpenRecorder::opened() const
{
    std::vector<std::string> lines;
    std::stringstream in(readFile(m_log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool OpenRecorder::waitFor(const std::string& url) const
{
    return runUntil([&] {
        const auto lines = opened();
        return std::find(lines.begin(), lines.end(), url) != lines.end();
    });
}

} // namespace corvala::testing
