/*
 * Holds the parsed certificates together with a stamp of the file they came from. current() takes
 * a new stamp on each call and parses the file again only when the two differ.
 */
#include "core/browser/TrustedCertificatesCache.h"

#include <glib/gstdio.h>

#include <utility>

namespace corvala {

TrustedCertificatesCache::TrustedCertificatesCache(std::filesystem::path file)
    : m_file(std::move(file))
{
}

std::optional<TrustedCertificatesCache::Stamp> TrustedCertificatesCache::stamp() const
{
    GStatBuf info {};
    if (g_stat(m_file.c_str(), &info) != 0)
        return std::nullopt;
    constexpr long long nano = 1000000000LL;
    return Stamp { static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
        static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec) * nano + info.st_mtim.tv_nsec,
        static_cast<long long>(info.st_ctim.tv_sec) * nano + info.st_ctim.tv_nsec };
}

// The reference stays valid as long as the cache, but a later call may replace what it refers to.
const TrustedCertificates& TrustedCertificatesCache::current()
{
    const auto now = stamp();
    if (m_read && now == m_stamp)
        return m_certificates;
    m_read = true;
    // The stamp is from before the read: if the file changes in between, the next call sees a
    // different stamp and reads again.
    m_stamp = now;
    if (!now) {
        m_certificates = {};
        return m_certificates;
    }
    ++m_reads;
    g_autofree char* contents = nullptr;
    gsize length = 0;
    m_certificates = g_file_get_contents(m_file.c_str(), &contents, &length, nullptr)
        ? TrustedCertificates::parse(std::string_view(contents, length))
        : TrustedCertificates {};
    return m_certificates;
}

} // namespace corvala
