#pragma once

#include "core/browser/TrustedCertificates.h"

#include <filesystem>
#include <optional>

namespace corvala {

// The trusted certificates as the file holds them, read again only when the
// file has changed. Every load of an own page asks which certificates to
// accept; the file may be large, and reading it whole each time cost a
// second a load for a few hundred megabytes, while a look at its identity,
// size and times costs one system call. A file written by another process
// (a second Corvala, an editor) shows its change in those too.
class TrustedCertificatesCache {
public:
    explicit TrustedCertificatesCache(std::filesystem::path file);

    const std::filesystem::path& file() const { return m_file; }
    const TrustedCertificates& current();
    // How often the file was read, for tests.
    unsigned reads() const { return m_reads; }

private:
    struct Stamp {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = -1;
        long long modified = 0;
        long long changed = 0;

        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> stamp() const;

    std::filesystem::path m_file;
    // Nothing read yet; a missing file has no stamp and reads as empty.
    bool m_read = false;
    std::optional<Stamp> m_stamp;
    TrustedCertificates m_certificates;
    unsigned m_reads = 0;
};

} // namespace corvala
