#pragma once
// The program's one owning wrapper around a POSIX file descriptor: audio files, INI files,
// the registry store and the .cda reader all go through it. Failures never throw: each
// call reports success and keeps the errno of the last failure, so callers can log the
// system's description of it. Needs nothing but the C++ library and the system.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

class File {
public:
    enum class Mode {
        Read,         // existing file, read only
        ReadWrite,    // existing file, read and write, not truncated
        CreateWrite,  // created or truncated, read and write (creation mode less the umask)
        OpenOrCreate, // existing or new file, read and write, never truncated
    };

    File() = default;
    // Takes ownership of an open descriptor that is not a named file (an eventfd, an
    // inotify descriptor); a negative value gives a closed object.
    explicit File(int descriptor) : fd_(descriptor < 0 ? -1 : descriptor) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path`, closing whatever this object held before. `createMode` is the mode of
    // a file the call creates.
    bool Open(const std::string& path, Mode mode, unsigned createMode = 0666);
    // Opens an existing file for reading only when it is a regular file. The open does not
    // wait (a FIFO without a writer or a device would block an ordinary open); anything but
    // a regular file is refused with ENOTSUP after a look at what was opened, so a FIFO,
    // a device or a folder in place of a data file never hangs or feeds the reader.
    bool OpenRegularForReading(const std::string& path);
    // Opens a file of the user's own run-time state (a lock file, a counter) for reading
    // and writing; with `create` a missing one is made with mode 0600. A link in its place
    // is not followed, the open never waits (a FIFO planted there would), and what was
    // opened must be a regular file owned by the calling user, else it is refused with
    // ELOOP, ENOTSUP or EPERM and nothing is written to it.
    bool OpenOwnFile(const std::string& path, bool create);
    // The same look before use as OpenRegularForReading, for a file changed in place.
    bool OpenRegularForUpdate(const std::string& path);
    // Creates a new file from a mkstemp template ("...XXXXXX", replaced by a unique name;
    // Path() gives it), read and write, mode 0600.
    bool CreateUnique(const std::string& pathTemplate);
    // Creates a file without a name in `folder`, read and write, mode 0600: nobody else can
    // open it, and nothing of it remains once it is closed, even when the program dies.
    // Where the file system cannot create nameless files, a mkstemp file named `prefix`
    // plus six characters is unlinked right after creation. Path() names the folder and
    // prefix, for messages.
    bool CreateNameless(const std::string& folder, const std::string& prefix);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // The descriptor itself, for waiting on it (poll) or reading a non-file descriptor;
    // -1 when closed. It stays this object's.
    int Descriptor() const { return fd_; }
    // A path that opens the very file this object has open, for a library that takes
    // only paths: a file swapped in under the original name meanwhile is not reached.
    std::string DescriptorPath() const;

    // Sequential access at the current position. Read returns the number of bytes read:
    // fewer than asked at the end of the file or on an error (LastError() tells which:
    // a read clears it first).
    // Write writes everything or returns false.
    std::size_t Read(void* buffer, std::size_t size);
    bool Write(const void* buffer, std::size_t size);
    // Reads from the current position to the end of the file into `out` (replacing it).
    // False on a read error or when the file holds more than `limit` bytes (EFBIG).
    bool ReadToEnd(std::string& out, std::size_t limit);

    // Positional access; the current position does not move.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
    // The same read for several threads at once: the errno of a failure (0 if none) goes
    // to `error` instead of this object.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size, int& error) const;
    bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);
    // Cuts or extends the file to `size` bytes.
    bool Truncate(std::uint64_t size);

    bool Seek(std::uint64_t offset);
    std::optional<std::uint64_t> Position();
    std::optional<std::uint64_t> Size();

    // Flushes the file's data to the disk.
    bool Sync();
    // Sets the permission bits of the open file.
    bool SetMode(unsigned mode);
    // Waits for an exclusive advisory lock on the file (flock); closing the file releases
    // it. Used on lock files that serialise writers across processes.
    bool LockExclusive();

    // Closes the descriptor; false when the system reports an error on close (a write
    // that could not be completed shows up here on some file systems).
    bool Close();

    // errno of the last failed call (0 when none failed), and the system's text for it.
    int LastError() const { return error_; }
    std::string ErrorText() const;

    // Deletes a file; false when it could not be removed.
    static bool Remove(const std::string& path);

private:
    bool OpenRegular(const std::string& path, int flags, bool ownOnly);
    bool Fail();
    template <typename Call>
    bool OnDescriptor(Call call);

    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

// A file a step created: removed again when the guard ends unless Keep() was called, so
// a step that fails leaves no empty or partial file behind.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::string path) : path_(std::move(path)) {}
    ~RemovedUnlessKept() {
        if (!kept_) File::Remove(path_);
    }
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace velmora
