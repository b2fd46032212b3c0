#include "pipeline/block_pass.h"

#include <algorithm>
#include <system_error>

namespace velmora {

BlockPass::BlockPass(const File& file, const platform::MappedFile* map, std::uint64_t offset, std::uint64_t blocks,
                     std::size_t blockBytes, std::size_t groupBlocks, Prepare prepare)
    : file_(file),
      map_(map),
      offset_(offset),
      blocks_(blocks),
      groups_((blocks + groupBlocks - 1) / groupBlocks),
      blockBytes_(blockBytes),
      groupBlocks_(groupBlocks),
      prepare_(std::move(prepare)) {
    const std::uint64_t used = map_ ? 0 : std::min<std::uint64_t>(groups_, kSlots);
    for (std::uint64_t i = 0; i < used; ++i) slots_[i].buffer.resize(groupBlocks_ * blockBytes_);
    if (groups_ < 2) return;  // nothing to read ahead
    try {
        helper_ = std::thread([this] { HelperLoop(); });
    } catch (const std::system_error&) {
        // Without a helper the caller prepares every group itself.
    }
}

BlockPass::~BlockPass() {
    stop_.store(true, std::memory_order_release);
    Wake();
    if (helper_.joinable()) helper_.join();
}

BlockGroup& BlockPass::Next() {
    std::uint64_t index = 0;
    if (current_ != kNone) {
        index = current_ + 1;
        taken_.store(index, std::memory_order_release);  // frees the previous group's slot
        Wake();
    }
    current_ = index;
    if (index >= groups_) return end_;

    Slot& slot = slots_[index % kSlots];
    for (;;) {
        const std::uint64_t seen = slot.ready.load(std::memory_order_acquire);
        if (seen == index) return slot.group;
        // Rather than wait, prepare a later group (or this one, if nobody has yet).
        if (PrepareAhead()) continue;
        slot.ready.wait(seen, std::memory_order_acquire);
    }
}

bool BlockPass::PrepareAhead() {
    std::uint64_t index = claimed_.load(std::memory_order_relaxed);
    do {
        // A group's slot is free once the caller has moved past the group kSlots before it.
        if (index >= groups_ || index >= taken_.load(std::memory_order_acquire) + kSlots) return false;
    } while (!claimed_.compare_exchange_weak(index, index + 1, std::memory_order_acq_rel));
    PrepareGroup(index);
    return true;
}

void BlockPass::PrepareGroup(std::uint64_t index) {
    Slot& slot = slots_[index % kSlots];
    BlockGroup& group = slot.group;
    const std::uint64_t first = index * groupBlocks_;
    group.offset = offset_ + first * blockBytes_;
    group.blocks = std::min<std::uint64_t>(groupBlocks_, blocks_ - first);
    group.minimum = group.maximum = 0;
    if (map_) {
        ReadInPlace(group);
    } else {
        group.writable = slot.buffer.data();
        group.data = group.writable;
        group.bytes = file_.ReadAt(group.offset, group.writable, group.blocks * blockBytes_, group.error);
        prepare_(group);
    }
    slot.ready.store(index, std::memory_order_release);
    slot.ready.notify_all();
}

void BlockPass::ReadInPlace(BlockGroup& group) {
    const std::uint64_t size = map_->size();
    group.writable = nullptr;
    group.data = group.offset < size ? map_->data() + group.offset : nullptr;
    group.bytes = static_cast<std::size_t>(
        group.offset < size ? std::min<std::uint64_t>(group.blocks * blockBytes_, size - group.offset) : 0);
    group.error = 0;
    if (group.bytes == 0) return;
    struct Call {
        const Prepare* prepare;
        BlockGroup* group;
    } call{&prepare_, &group};
    const auto run = [](void* c) { (*static_cast<Call*>(c)->prepare)(*static_cast<Call*>(c)->group); };
    if (platform::RunGuarded(run, &call)) return;
    // Pages past a new, shorter end of the file: the group reads as the end of the file.
    group.bytes = 0;
    group.minimum = group.maximum = 0;
}

void BlockPass::HelperLoop() {
    while (!stop_.load(std::memory_order_acquire)) {
        const std::uint32_t wake = wake_.load(std::memory_order_acquire);
        if (PrepareAhead()) continue;
        if (claimed_.load(std::memory_order_acquire) >= groups_) return;
        wake_.wait(wake, std::memory_order_acquire);  // until a slot frees up or the pass stops
    }
}

void BlockPass::Wake() {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
}

}  // namespace velmora
