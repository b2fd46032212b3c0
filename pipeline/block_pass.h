#pragma once
// One pass over the data blocks of a file, read and worked on ahead of the caller.
//
// The blocks are taken in groups (a group is the stretch between two progress reports).
// Reading a group and working on its bytes has no effect outside the group's buffer, so
// the caller's thread and one helper thread do it for the next few groups at once, while
// the caller takes the finished groups strictly in order and does everything the outside
// world sees (cancel tests, writing back, progress) itself. A caller that stops early
// loses nothing but the work done ahead.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/file_handle.h"
#include "platform/mapped_file.h"

namespace velmora {

struct BlockGroup {
    std::uint64_t offset = 0;            // file offset of the group's first block
    std::uint64_t blocks = 0;            // blocks of the pass in this group; 0 past the last group
    const std::uint8_t* data = nullptr;  // the group's bytes, as the preparation left them
    std::uint8_t* writable = nullptr;    // the same bytes in a buffer of the pass; null
                                         // when they are read in place from a mapping
    std::size_t bytes = 0;               // fewer than blocks x block size only at the end of the file
    int error = 0;                       // errno of a failed read, 0 otherwise
    std::int32_t minimum = 0;            // free for the preparation's findings (the peak pass's
    std::int32_t maximum = 0;            // sample range)
};

class BlockPass {
public:
    using Prepare = std::function<void(BlockGroup&)>;

    // `blocks` blocks of `blockBytes` from `offset` on, in groups of `groupBlocks`.
    // `prepare` runs on either thread, once per group, after the group is read. With a
    // mapping of the file, `prepare` reads the bytes in place instead (a pass that only
    // looks saves copying them); should the file shrink meanwhile, a group that touches
    // the lost pages reads as the end of the file.
    BlockPass(const File& file, const platform::MappedFile* map, std::uint64_t offset, std::uint64_t blocks,
              std::size_t blockBytes, std::size_t groupBlocks, Prepare prepare);
    ~BlockPass();  // stops the helper; groups read ahead are dropped
    BlockPass(const BlockPass&) = delete;
    BlockPass& operator=(const BlockPass&) = delete;

    // The next group in order, read and prepared (blocks == 0 after the last). It stays
    // valid until the next call.
    BlockGroup& Next();

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    static constexpr std::size_t kSlots = 16;  // groups in flight

    struct Slot {
        std::vector<std::uint8_t> buffer;
        BlockGroup group;
        std::atomic<std::uint64_t> ready{kNone};  // index of the group held, once prepared
    };

    // Reads and prepares the next group not yet handed out, if its slot is free; false
    // when there is none to do.
    bool PrepareAhead();
    void PrepareGroup(std::uint64_t index);
    void HelperLoop();
    void Wake();

    void ReadInPlace(BlockGroup& group);

    const File& file_;
    const platform::MappedFile* const map_;
    const std::uint64_t offset_, blocks_, groups_;
    const std::size_t blockBytes_, groupBlocks_;
    const Prepare prepare_;
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> claimed_{0};  // groups handed out to be prepared
    std::atomic<std::uint64_t> taken_{0};    // groups the caller has moved past
    std::atomic<std::uint32_t> wake_{0};     // bumped when the helper may go on
    std::atomic<bool> stop_{false};
    std::uint64_t current_ = kNone;  // group returned by the last Next()
    BlockGroup end_;
    std::thread helper_;
};

}  // namespace velmora
