#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvala::testing {

// Makes a recorder the desktop's default application for the given types
// (content types and x-scheme-handler/... entries) through the test's own XDG
// folders, so that whatever the desktop would open is written down instead,
// one address or path a line.
class OpenRecorder {
public:
    // Web, mail, telephone, file and folder addresses, and the documents a page may hand over.
    static const std::vector<std::string> everyType;

    explicit OpenRecorder(const std::vector<std::string>& types = everyType);
    std::vector<std::string> opened() const;
    bool waitFor(const std::string& url) const;

private:
    std::filesystem::path m_log;
};

} // namespace corvala::testing
