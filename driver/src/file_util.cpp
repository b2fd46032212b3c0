#include "file_util.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::string ErrnoText(int err) { return std::strerror(err); }

UniqueFd OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size, std::string* error) {
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; it is cleared again
    // once the descriptor is known to be a regular file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (error) *error = path.string() + ": " + ErrnoText(errno);
        return UniqueFd();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        if (error) *error = path.string() + ": " + ErrnoText(errno);
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = path.string() + ": not a regular file";
        return UniqueFd();
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        if (error) *error = path.string() + ": " + ErrnoText(errno);
        return UniqueFd();
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         std::string* error) {
    std::uint64_t size = 0;
    UniqueFd fd = OpenRegularFile(path, &size, error);
    if (!fd.valid()) return std::nullopt;
    if (size > maxBytes) {
        if (error) *error = path.string() + ": file too large (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = path.string() + ": " + ErrnoText(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            if (error) *error = path.string() + ": file too large";
            return std::nullopt;
        }
    }
    return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
    std::string tmpl = path.string() + ".XXXXXX";
    int raw = ::mkstemp(tmpl.data());
    if (raw < 0) {
        if (error) *error = path.string() + ": " + ErrnoText(errno);
        return false;
    }
    UniqueFd fd(raw);
    ::fchmod(fd.get(), 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = path.string() + ": " + ErrnoText(errno);
            ::unlink(tmpl.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    fd.reset();
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        if (error) *error = path.string() + ": " + ErrnoText(errno);
        ::unlink(tmpl.c_str());
        return false;
    }
    return true;
}

FileLock::FileLock(const std::filesystem::path& lockFile)
    : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) return;
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            fd_.reset();
            return;
        }
    }
}

bool ReadExactly(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace corvane
