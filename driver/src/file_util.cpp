/*
 * Wraps the platform File for the driver. It opens regular files, reads whole small files,
 * replaces files atomically and takes exclusive locks. Error numbers come back as "PATH: reason"
 * text.
 */
#include "file_util.h"

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"

namespace corvane {
namespace {

// ENOTSUP is reported as "not a regular file", the message the header gives for a FIFO, device or
// socket. Any other errno uses strerror.
std::string Failure(const std::filesystem::path& path, int err) {
    return path.string() + ": " + (err == ENOTSUP ? std::string("not a regular file") : ErrnoText(err));
}

}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

// Every failure returns a fresh closed File, so callers test IsOpen(). When size is requested, a
// failed length query also fails the open.
File OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size, std::string* error) {
    File file;
    if (!file.OpenRegularForReading(path.string())) {
        if (error) *error = Failure(path, file.LastError());
        return File();
    }
    if (size) {
        const auto length = file.Size();
        if (!length) {
            if (error) *error = Failure(path, file.LastError());
            return File();
        }
        *size = *length;
    }
    return file;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         std::string* error) {
    File file = OpenRegularFile(path, nullptr, error);
    if (!file.IsOpen()) return std::nullopt;
    std::string bytes;
    // EFBIG marks a file larger than maxBytes and is reported as "file too large".
    if (!file.ReadToEnd(bytes, maxBytes)) {
        if (error) {
            *error = file.LastError() == EFBIG ? path.string() + ": file too large"
                                               : Failure(path, file.LastError());
        }
        return std::nullopt;
    }
    return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
    int err = 0;
    if (velmora::platform::ReplaceFileAtomically(path.string(), bytes, {0644, false}, &err)) return true;
    if (error) *error = Failure(path, err);
    return false;
}

// If locking fails the file is closed, so locked() reports false. The lock ends when file_ closes
// along with the object.
FileLock::FileLock(const std::filesystem::path& lockFile) {
    // The lock files double as small records (the failure counter): a link or a FIFO in
    // their place must never be written through or waited on.
    if (file_.OpenOwnFile(lockFile.string(), true) && !file_.LockExclusive()) file_.Close();
}

// A short read at end of file fails the same way as an error, and the error code is discarded.
bool ReadExactly(const File& file, void* buffer, std::size_t size, std::uint64_t offset) {
    int error = 0;
    return file.ReadAt(offset, buffer, size, error) == size;
}

}  // namespace corvane
