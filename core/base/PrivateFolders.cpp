#include "core/base/PrivateFolders.h"

#include "core/base/Paths.h"

#include <glib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvala::PrivateFolders {

namespace {

bool ownedByUs(const struct stat& status)
{
    return status.st_uid == ::geteuid();
}

} // namespace

bool ensure(const std::filesystem::path& folder)
{
    // Missing parents are made 0700 too; an existing parent keeps its mode,
    // since it may be the user's home or a shared XDG folder.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return false;
    struct stat status { };
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !ownedByUs(status))
        return false;
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

void tightenEntries(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        struct stat status { };
        if (::lstat(entry->path().c_str(), &status) != 0 || !ownedByUs(status))
            continue;
        if (S_ISDIR(status.st_mode) && (status.st_mode & 07777) != 0700)
            ::chmod(entry->path().c_str(), 0700);
        else if (S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600)
            ::chmod(entry->path().c_str(), 0600);
    }
}

void ensureFile(const std::filesystem::path& file)
{
    // O_NOFOLLOW: a link planted at the file's name is not followed to
    // create or change a file elsewhere.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    struct stat status { };
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && ownedByUs(status) && (status.st_mode & 07777) != 0600)
        ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

void secureUserData()
{
    // Best effort throughout: a folder that cannot be made or changed leaves
    // the web engine or the server to report the failure in its own words.
    ensure(Paths::data());
    if (ensure(Paths::webData())) {
        tightenEntries(Paths::webData());
        ensureFile(Paths::webData() / "cookies.sqlite");
    }
    if (ensure(Paths::webCache()))
        tightenEntries(Paths::webCache());
}

} // namespace corvala::PrivateFolders
