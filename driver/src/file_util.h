#pragma once
// Small POSIX helpers of the driver: owned descriptors, whole-file reads, atomic writes
// and advisory locks. Errors come back as text for the caller's message.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Opens a regular file for reading. The type is checked before anything can block: a FIFO,
// device or socket in place of a file would stall open() or read() for ever, so those fail
// with "PATH: not a regular file". `size` (optional) receives the file's length. An invalid
// descriptor (and `error`) on failure.
UniqueFd OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size, std::string* error);

// Reads a whole regular file of at most maxBytes; nullopt (and `error`) when it cannot be
// read, is not a regular file or is larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         std::string* error);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so readers
// see either the old or the new content, never a part.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error);

// Holds an exclusive flock on a lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    bool locked() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

// Reads all `size` bytes at `offset`, retrying short reads; false on error or end of file.
bool ReadExactly(int fd, void* buffer, std::size_t size, std::uint64_t offset);

std::string ErrnoText(int err);

}  // namespace corvane
