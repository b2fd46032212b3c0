#pragma once
// One pass over the data blocks of a file, read in groups through one buffer.
//
// A group is the stretch of blocks between two progress reports, read with one positional
// read instead of one per block. The buffer is allocated once for the pass and reused for
// every group. The file is read, never mapped: should another process shorten it
// meanwhile, the pass sees a short read, as at the end of the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_handle.h"

namespace velmora {

struct BlockGroup {
    std::uint64_t offset = 0;      // file offset of the group's first block
    std::uint64_t blocks = 0;      // blocks of the pass in this group; 0 past the last group
    std::uint8_t* data = nullptr;  // the group's bytes, in the pass's buffer
    std::size_t bytes = 0;         // fewer than blocks x block size only at the end of the
                                   // file or where a read failed
    int error = 0;                 // errno of a failed read, 0 otherwise
};

class BlockPass {
public:
    // `blocks` blocks of `blockBytes` from `offset` on, in groups of `groupBlocks`.
    BlockPass(File& file, std::uint64_t offset, std::uint64_t blocks, std::size_t blockBytes,
              std::size_t groupBlocks);

    // Reads the next group in order (blocks == 0 after the last, or after a group that came
    // back short). Its bytes may be changed in place and stay valid until the next call.
    const BlockGroup& Next();

private:
    File& file_;
    const std::uint64_t offset_, blocks_;
    const std::size_t blockBytes_, groupBlocks_;
    std::uint64_t next_ = 0;  // first block of the next group
    bool ended_ = false;
    std::vector<std::uint8_t> buffer_;
    BlockGroup group_;
};

}  // namespace velmora
