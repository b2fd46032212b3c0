/*
 * Reads a file's blocks in consecutive groups through one buffer, sized for the largest group.
 * Each Next call refills that buffer and the shared group record, and the first short read ends
 * the pass.
 */
#include "pipeline/block_pass.h"

#include <algorithm>

namespace velmora {

// groupBlocks is raised to at least 1. The buffer holds min(blocks, group size) blocks, so a pass
// shorter than one group allocates only what it reads.
BlockPass::BlockPass(File& file, std::uint64_t offset, std::uint64_t blocks, std::size_t blockBytes,
                     std::size_t groupBlocks)
    : file_(file),
      offset_(offset),
      blocks_(blocks),
      blockBytes_(blockBytes),
      groupBlocks_(std::max<std::size_t>(groupBlocks, 1)),
      buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(blocks, groupBlocks_)) * blockBytes) {}

const BlockGroup& BlockPass::Next() {
    if (ended_ || next_ >= blocks_) {
        group_ = BlockGroup{};
        return group_;
    }
    group_.offset = offset_ + next_ * blockBytes_;
    group_.blocks = std::min<std::uint64_t>(groupBlocks_, blocks_ - next_);
    group_.data = buffer_.data();
    const std::size_t wanted = static_cast<std::size_t>(group_.blocks) * blockBytes_;
    group_.bytes = file_.ReadAt(group_.offset, group_.data, wanted);
    group_.error = file_.LastError();
    // A short read, e.g. 3 of 4 blocks, makes the next call return an empty group even though
    // blocks remain.
    ended_ = group_.bytes < wanted;
    next_ += group_.blocks;
    return group_;
}

}  // namespace velmora
