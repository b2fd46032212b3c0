#pragma once
// The driver's file helpers over the project's one file wrapper and atomic replacement:
// regular-file opens that never block, whole-file reads, atomic writes and advisory locks.
// Errors come back as text for the caller's message.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_handle.h"

namespace corvane {

using velmora::File;

// Opens a regular file for reading. The type is checked before anything can block: a FIFO,
// device or socket in place of a file would stall open() or read() for ever, so those fail
// with "PATH: not a regular file". `size` (optional) receives the file's length. A closed
// File (and `error`) on failure.
File OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size, std::string* error);

// Reads a whole regular file of at most maxBytes; nullopt (and `error`) when it cannot be
// read, is not a regular file or is larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes,
                                         std::string* error);

// Replaces `path` with `bytes` atomically (temporary file, fsync, rename, fsync of the
// folder), so readers see either the old or the new content, never a part.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error);

// Holds an exclusive flock on a lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    bool locked() const { return file_.IsOpen(); }
    // The lock file itself, for a small record kept in it while the lock is held.
    File& file() { return file_; }

private:
    File file_;
};

// Reads all `size` bytes at `offset`; false on error or end of file. Several threads may
// read one file at once.
bool ReadExactly(const File& file, void* buffer, std::size_t size, std::uint64_t offset);

std::string ErrnoText(int err);

}  // namespace corvane
