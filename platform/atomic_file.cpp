#include "platform/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.h"

namespace velmora::platform {
namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The rename is only durable once the folder's entry is on the disk too. A folder that
// cannot be opened or flushed (some file systems refuse) does not undo the replacement.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Refuse(int code, int* error) {
    if (error) *error = code;
    return false;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view contents, const ReplaceOptions& options,
                           int* error) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return Refuse(errno, error);
    // Renaming over a FIFO or a device would silently swap it for a file; over a folder
    // it fails anyway. Either way this is not a file we may replace.
    if (exists && !S_ISREG(existing.st_mode)) return Refuse(S_ISDIR(existing.st_mode) ? EISDIR : ENOTSUP, error);
    // A read-only file is one the user wants kept as it is.
    if (exists && ::access(path.c_str(), W_OK) != 0) return Refuse(errno, error);

    File temp;
    if (!temp.CreateUnique(path + ".tmp-XXXXXX")) return Refuse(temp.LastError(), error);
    const unsigned mode = (exists && !options.forceMode) ? (existing.st_mode & 07777) : options.newFileMode;
    const bool written = temp.SetMode(mode) && temp.Write(contents.data(), contents.size()) && temp.Sync();
    const int writeError = temp.LastError();
    const bool closed = temp.Close();
    if (!written || !closed) {
        File::Remove(temp.Path());
        return Refuse(written ? temp.LastError() : writeError, error);
    }
    if (::rename(temp.Path().c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        File::Remove(temp.Path());
        return Refuse(renameError, error);
    }
    SyncFolder(FolderOf(path));
    if (error) *error = 0;
    return true;
}

}  // namespace velmora::platform
