#pragma once
// A file mapped into memory for reading, and guarded access to it: should another process
// shrink the file while it is mapped, touching the lost pages ends the guarded call with
// false instead of killing the process.
#include <cstddef>
#include <cstdint>

namespace velmora::platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Unmap(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole of an open file, shared and read-only; the descriptor stays the
    // caller's. False for an empty or unmappable file, with errno set.
    bool Map(int fd);
    void Unmap();
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// Runs fn(context) on this thread; false when it touched pages of a mapped file that no
// longer exist. `fn` must own nothing that needs destroying: it is left by a jump.
bool RunGuarded(void (*fn)(void*), void* context);

}  // namespace velmora::platform
