#include "platform/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <thread>

#include "platform/runtime_folder.h"

namespace velmora::platform {
namespace {

// Opens (creating) the lock file in the private runtime folder.
bool OpenLockFile(File& file) {
    if (!EnsureRuntimeFolder()) return false;
    if (file.OpenOwnFile(SingleInstanceLockPath(), true)) return true;
    std::fprintf(stderr, "Velmora: cannot open %s: %s\n", file.Path().c_str(), file.ErrorText().c_str());
    return false;
}

// flock without waiting: 1 = taken, 0 = a conflicting lock is held, -1 = error.
int TryLock(const File& file, int operation) {
    int rc;
    do {
        rc = ::flock(file.Descriptor(), operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

// How long a start waits for probes (shared locks held for a moment) to let go.
constexpr auto kProbeWait = std::chrono::seconds(1);

}  // namespace

std::string SingleInstanceLockPath() { return RuntimeFolder() + "/" + kSingleInstanceName; }

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
    if (held_) return Result::Acquired;
    if (!OpenLockFile(file_)) return Result::Failed;
    // The running program holds the lock exclusively; "is it running?" probes hold it
    // shared for a moment. A start that meets only probes (a shared lock can be added)
    // tries again until they have let go, so a probe never passes for a running copy.
    const auto end = std::chrono::steady_clock::now() + kProbeWait;
    for (;;) {
        switch (TryLock(file_, LOCK_EX)) {
            case 1: held_ = true; return Result::Acquired;
            case 0: break;
            default:
                std::fprintf(stderr, "Velmora: cannot lock %s: %s\n", file_.Path().c_str(), std::strerror(errno));
                file_.Close();
                return Result::Failed;
        }
        if (TryLock(file_, LOCK_SH) == 0) {
            file_.Close();
            return Result::AlreadyRunning;
        }
        if (std::chrono::steady_clock::now() >= end) {
            std::fprintf(stderr, "Velmora: %s stays locked by probes\n", file_.Path().c_str());
            file_.Close();
            return Result::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SingleInstanceLock::Release() {
    file_.Close();
    held_ = false;
}

bool IsSingleInstanceLockHeld() {
    if (!RuntimeFolderUsable()) return false;
    File probe;
    if (!probe.OpenOwnFile(SingleInstanceLockPath(), false)) return false;  // never taken
    // A shared lock conflicts only with the running program's exclusive one; taking it
    // never keeps a starting program from its lock (it waits for probes to let go). It
    // goes with the descriptor at the end of this scope.
    return TryLock(probe, LOCK_SH) == 0;
}

}  // namespace velmora::platform
