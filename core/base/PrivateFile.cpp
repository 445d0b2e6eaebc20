#include "core/base/PrivateFile.h"

#include <glib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvala::PrivateFile {

namespace {

Error failure(const std::string& what, const std::filesystem::path& path, int error)
{
    return Error { what + " \u201C" + path.string() + "\u201D: " + g_strerror(error) + "." };
}

// Puts a folder's entries on disk, so that a file created or renamed in it
// survives a crash.
Result<void> syncFolder(const std::filesystem::path& folder, const std::filesystem::path& reported)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return failure("Cannot finish writing", reported, errno);
    const int synced = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (synced != 0)
        return failure("Cannot finish writing", reported, error);
    return {};
}

Result<void> writeAll(int descriptor, const std::string& text, const std::filesystem::path& path)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failure("Cannot write the file", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
    return {};
}

} // namespace

Result<void> makeFolder(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            if (::chmod(partial.c_str(), 0700) != 0)
                return failure("Cannot protect the folder", partial, errno);
            if (Result<void> synced = syncFolder(partial.parent_path(), partial); !synced)
                return synced;
            continue;
        }
        const int error = errno;
        struct stat info { };
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            return failure("Cannot create the folder", partial, ENOTDIR);
        }
        return failure("Cannot create the folder", partial, error);
    }
    return {};
}

Result<void> replace(const std::filesystem::path& file, const std::string& text)
{
    const std::filesystem::path folder = file.parent_path();
    std::string temporaryName = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failure("Cannot write the file", file, errno);
    const std::filesystem::path temporary = temporaryName;

    auto abandon = [&](Error error) -> Result<void> {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return error;
    };
    if (::fchmod(descriptor, 0600) != 0)
        return abandon(failure("Cannot protect the file", file, errno));
    if (Result<void> written = writeAll(descriptor, text, file); !written)
        return abandon(written.error());
    if (::fsync(descriptor) != 0)
        return abandon(failure("Cannot write the file", file, errno));
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("Cannot write the file", file, error);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("Cannot replace the file", file, error);
    }

    // The rename is durable only once the folder's entry is on disk.
    return syncFolder(folder, file);
}

} // namespace corvala::PrivateFile
