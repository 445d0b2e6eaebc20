/*
 * Creates folders and replaces files that only their owner may open, and reads files whole. A
 * replacement is written to a temporary file beside the target, put on disk, then renamed over it,
 * and last the folder itself is put on disk. makeFolder and replace answer failures as a
 * translated message naming the path, while readAll answers a bare errno value.
 */
#include "core/base/PrivateFile.h"

#include "core/base/Translation.h"

#include <glib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvala::PrivateFile {

namespace {

// What failed, with {1} where the path goes, arrives untranslated and is
// looked up here, once the caller's errno has been read into error.
Error failure(const char* what, const std::filesystem::path& path, int error)
{
    return Error { fill(tr(what), { path.string() }) + ": " + g_strerror(error) + "." };
}

// Puts a folder's entries on disk, so that a file created or renamed in it
// survives a crash.
Result<void> syncFolder(const std::filesystem::path& folder, const std::filesystem::path& reported)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return failure(N_("Cannot finish writing \u201C{1}\u201D"), reported, errno);
    const int synced = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (synced != 0)
        return failure(N_("Cannot finish writing \u201C{1}\u201D"), reported, error);
    return {};
}

Result<void> writeAll(int descriptor, const std::string& text, const std::filesystem::path& path)
{
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 4096 of 10000 go, the next round sends the
    // remaining 5904.
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failure(N_("Cannot write the file \u201C{1}\u201D"), path, errno);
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
            // The umask can only take bits away from mkdir's mode, so this sets exactly 0700.
            // Folders that already existed keep their mode.
            if (::chmod(partial.c_str(), 0700) != 0)
                return failure(N_("Cannot protect the folder \u201C{1}\u201D"), partial, errno);
            if (Result<void> synced = syncFolder(partial.parent_path(), partial); !synced)
                return synced;
            continue;
        }
        const int error = errno;
        struct stat info { };
        // stat follows links, so a link to a folder counts as one.
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            return failure(N_("Cannot create the folder \u201C{1}\u201D"), partial, ENOTDIR);
        }
        return failure(N_("Cannot create the folder \u201C{1}\u201D"), partial, error);
    }
    return {};
}

// An error up to the rename leaves the old file as it was; one from the last sync comes with the
// new text already in place.
Result<void> replace(const std::filesystem::path& file, const std::string& text)
{
    const std::filesystem::path folder = file.parent_path();
    // In the target's own folder, since rename cannot cross file systems. For settings.env the
    // name is ".settings.env." and six characters that mkostemp writes over the X's in place.
    std::string temporaryName = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failure(N_("Cannot write the file \u201C{1}\u201D"), file, errno);
    const std::filesystem::path temporary = temporaryName;

    // Callers build the error before this runs, so errno is read before close and unlink can
    // change it.
    auto abandon = [&](Error error) -> Result<void> {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return error;
    };
    if (::fchmod(descriptor, 0600) != 0)
        return abandon(failure(N_("Cannot protect the file \u201C{1}\u201D"), file, errno));
    if (Result<void> written = writeAll(descriptor, text, file); !written)
        return abandon(written.error());
    // Before the rename, or a crash could leave the file's name on text that never reached the
    // disk.
    if (::fsync(descriptor) != 0)
        return abandon(failure(N_("Cannot write the file \u201C{1}\u201D"), file, errno));
    // Not through abandon, which would close the descriptor a second time.
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(N_("Cannot write the file \u201C{1}\u201D"), file, error);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(N_("Cannot replace the file \u201C{1}\u201D"), file, error);
    }

    // The rename is durable only once the folder's entry is on disk.
    return syncFolder(folder, file);
}

// Appends to contents without clearing it, and returns 0 or the errno; after a failed read, the
// bytes that came before it stay.
int readAll(const std::filesystem::path& file, std::string& contents)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    char buffer[8192];
    int error = 0;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            error = errno;
        if (count <= 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return error;
}

} // namespace corvala::PrivateFile
