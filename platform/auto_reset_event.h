#pragma once
// An auto-reset event: Set() signals it; a successful test consumes the signal.
#include <atomic>

namespace velmora::platform {

class AutoResetEvent {
public:
    void Set() { signalled_.store(true, std::memory_order_release); }
    void Reset() { signalled_.store(false, std::memory_order_release); }
    // Tests without waiting; true (and reset) when the event was signalled.
    bool TryConsume() { return signalled_.exchange(false, std::memory_order_acq_rel); }

private:
    std::atomic<bool> signalled_{false};
};

}  // namespace velmora::platform
