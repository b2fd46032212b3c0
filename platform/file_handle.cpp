#include "platform/file_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmora {
namespace {

// Writes all `size` bytes through `put(data, count, bytesDoneSoFar)`, going on after
// interrupted and partial writes; false with errno set when a write fails.
template <typename Put>
bool WriteFully(const void* buffer, std::size_t size, Put put) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = put(in + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        path_ = std::move(other.path_);
    }
    return *this;
}

bool File::Fail() {
    error_ = errno;
    return false;
}

bool File::Open(const std::string& path, Mode mode, unsigned createMode) {
    Close();
    path_ = path;
    error_ = 0;
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::CreateWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Mode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    }
    // A file being replaced is unlinked first: truncating one whose old pages are still
    // being written back makes the file system wait for that writeback.
    struct stat existing {};
    if (mode == Mode::CreateWrite && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::unlink(path.c_str());
    do {
        fd_ = ::open(path.c_str(), flags, static_cast<mode_t>(createMode));
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return Fail();
    // Opening a folder for reading succeeds on Linux; it is not a file for our purposes.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        error_ = EISDIR;
        return false;
    }
    return true;
}

// Opens without waiting (a FIFO without a writer or a device would block an ordinary
// open), then refuses anything but a regular file (ENOTSUP) and, with `ownOnly`, a file
// of another user (EPERM). Regular files never block, so the flag is dropped again.
bool File::OpenRegular(const std::string& path, int flags, bool ownOnly) {
    Close();
    path_ = path;
    error_ = 0;
    do {
        fd_ = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return Fail();
    struct stat st {};
    int refused = 0;
    if (::fstat(fd_, &st) != 0) refused = errno;
    else if (!S_ISREG(st.st_mode)) refused = ENOTSUP;
    else if (ownOnly && st.st_uid != ::getuid()) refused = EPERM;
    if (refused != 0) {
        ::close(std::exchange(fd_, -1));
        error_ = refused;
        return false;
    }
    const int status = ::fcntl(fd_, F_GETFL);
    if (status >= 0) ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK);
    return true;
}

bool File::OpenRegularForReading(const std::string& path) { return OpenRegular(path, O_RDONLY, false); }

bool File::OpenRegularForUpdate(const std::string& path) { return OpenRegular(path, O_RDWR, false); }

bool File::OpenOwnFile(const std::string& path, bool create) {
    return OpenRegular(path, O_RDWR | O_NOFOLLOW | (create ? O_CREAT : 0), true);
}

bool File::CreateUnique(const std::string& pathTemplate) {
    Close();
    path_ = pathTemplate;
    error_ = 0;
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail();
    return true;
}

bool File::CreateNameless(const std::string& folder, const std::string& prefix) {
    Close();
    const std::string base = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    path_ = base + prefix + "XXXXXX";
    error_ = 0;
    do {
        fd_ = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return true;
    // Older kernels and some file systems have no nameless files: a unique name, unlinked
    // before anything is written.
    std::string name = path_;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail();
    ::unlink(name.c_str());
    return true;
}

std::string File::DescriptorPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::size_t File::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return 0;
    }
    error_ = 0;  // a short read is an error only when this call says so
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, out + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail();
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool File::Write(const void* buffer, std::size_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    const bool written = WriteFully(buffer, size, [this](const char* data, std::size_t count, std::size_t) {
        return ::write(fd_, data, count);
    });
    return written || Fail();
}

bool File::ReadToEnd(std::string& out, std::size_t limit) {
    out.clear();
    if (const auto size = Size(); size && *size <= limit) out.reserve(static_cast<std::size_t>(*size));
    char chunk[65536];
    for (;;) {
        const std::size_t n = Read(chunk, sizeof chunk);
        if (error_ != 0) return false;
        if (out.size() + n > limit) {
            out.clear();
            error_ = EFBIG;
            return false;
        }
        out.append(chunk, n);
        if (n < sizeof chunk) return true;
    }
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    // A short read is an error only when this call says so.
    return ReadAt(offset, buffer, size, error_);
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, int& error) const {
    error = fd_ < 0 ? EBADF : 0;
    if (fd_ < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool File::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    const bool written = WriteFully(buffer, size, [&](const char* data, std::size_t count, std::size_t done) {
        return ::pwrite(fd_, data, count, static_cast<off_t>(offset + done));
    });
    return written || Fail();
}

bool File::Seek(std::uint64_t offset) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail();
    return true;
}

std::optional<std::uint64_t> File::Position() {
    if (fd_ < 0) {
        error_ = EBADF;
        return std::nullopt;
    }
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) {
        Fail();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(pos);
}

std::optional<std::uint64_t> File::Size() {
    if (fd_ < 0) {
        error_ = EBADF;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Fail();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

// Runs a call on the open descriptor, again when a signal interrupted it; false (and the
// errno kept) when it fails or the file is closed.
template <typename Call>
bool File::OnDescriptor(Call call) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (call(fd_) != 0) {
        if (errno != EINTR) return Fail();
    }
    return true;
}

bool File::Truncate(std::uint64_t size) {
    return OnDescriptor([size](int fd) { return ::ftruncate(fd, static_cast<off_t>(size)); });
}

bool File::LockExclusive() {
    return OnDescriptor([](int fd) { return ::flock(fd, LOCK_EX); });
}

bool File::Sync() {
    return OnDescriptor([](int fd) { return ::fsync(fd); });
}

bool File::SetMode(unsigned mode) {
    return OnDescriptor([mode](int fd) { return ::fchmod(fd, static_cast<mode_t>(mode)); });
}

bool File::Close() {
    if (fd_ < 0) return true;
    int fd = std::exchange(fd_, -1);
    // The descriptor is released even when close reports an error; retrying would risk
    // closing a descriptor another thread has been given meanwhile.
    if (::close(fd) != 0 && errno != EINTR) return Fail();
    return true;
}

std::string File::ErrorText() const { return std::strerror(error_); }

bool File::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace velmora
