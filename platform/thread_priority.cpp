#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::platform {

bool SetCurrentThreadPriority(int priority) {
    static constexpr int kNice[5] = {10, 5, 0, -5, -10};
    if (priority < 0 || priority > 4) return false;
    // On Linux a thread id names one thread for setpriority.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, tid, kNice[priority]) == 0;
}

}  // namespace velmora::platform
