// Fuzzing entry point for posts from other processes: a datagram is taken only when it is
// exactly one post in the cross-process range, and what is taken is what was sent.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/common/harness.h"
#include "platform/process_messages.h"

using velmora::fuzz::Check;
namespace pf = velmora::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto post = pf::DecodeProcessDatagram(data, size);
    if (!post) return 0;
    Check(size == pf::kProcessDatagramSize);
    Check(post->message >= pf::kFirstProcessMessage && post->message <= pf::kLastProcessMessage);
    std::uint8_t again[pf::kProcessDatagramSize];
    pf::EncodeProcessDatagram(again, *post);
    Check(std::memcmp(again, data, size) == 0);
    return 0;
}
