#pragma once
// A small owning wrapper around a POSIX file descriptor, used by every step that writes
// or reads audio files. Failures never throw: each call reports success and keeps the
// errno of the last failure, so callers can log the system's description of it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

class File {
public:
    enum class Mode {
        Read,         // existing file, read only
        ReadWrite,    // existing file, read and write, not truncated
        CreateWrite,  // created or truncated, read and write (mode 0666 less the umask)
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path`, closing whatever this object held before.
    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Sequential access at the current position. Read returns the number of bytes read:
    // fewer than asked at the end of the file or on an error (LastError() tells which:
    // a read clears it first).
    // Write writes everything or returns false.
    std::size_t Read(void* buffer, std::size_t size);
    bool Write(const void* buffer, std::size_t size);

    // Positional access; the current position does not move.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
    // The same read for several threads at once: the errno of a failure (0 if none) goes
    // to `error` instead of this object.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size, int& error) const;
    bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);

    bool Seek(std::uint64_t offset);
    std::optional<std::uint64_t> Position();
    std::optional<std::uint64_t> Size();

    // Closes the descriptor; false when the system reports an error on close (a write
    // that could not be completed shows up here on some file systems).
    bool Close();

    // errno of the last failed call (0 when none failed), and the system's text for it.
    int LastError() const { return error_; }
    std::string ErrorText() const;

    // Deletes a file; false when it could not be removed.
    static bool Remove(const std::string& path);

private:
    bool Fail();

    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

}  // namespace velmora
