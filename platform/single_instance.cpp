#include "platform/single_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>

#include "platform/runtime_folder.h"

namespace velmora::platform {
namespace {

// Opens (creating) the lock file; the folder is made private first.
bool OpenLockFile(File& file) {
    if (!EnsureRuntimeFolder()) return false;
    if (file.Open(SingleInstanceLockPath(), File::Mode::OpenOrCreate, 0600)) return true;
    std::fprintf(stderr, "Velmora: cannot open %s: %s\n", file.Path().c_str(), file.ErrorText().c_str());
    return false;
}

// flock without waiting: 1 = taken, 0 = held by another open file, -1 = error.
int TryLock(const File& file) {
    int rc;
    do {
        rc = ::flock(file.Descriptor(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 1;
    return errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace

std::string SingleInstanceLockPath() { return RuntimeFolder() + "/" + kSingleInstanceName; }

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
    if (held_) return Result::Acquired;
    if (!OpenLockFile(file_)) return Result::Failed;
    switch (TryLock(file_)) {
        case 1: held_ = true; return Result::Acquired;
        case 0: file_.Close(); return Result::AlreadyRunning;
        default:
            std::fprintf(stderr, "Velmora: cannot lock %s: %s\n", file_.Path().c_str(), std::strerror(errno));
            file_.Close();
            return Result::Failed;
    }
}

void SingleInstanceLock::Release() {
    file_.Close();
    held_ = false;
}

bool IsSingleInstanceLockHeld() {
    File probe;
    if (!probe.Open(SingleInstanceLockPath(), File::Mode::Read)) return false;  // never taken
    // A lock taken by this probe goes with its descriptor at the end of this scope.
    return TryLock(probe) == 0;
}

}  // namespace velmora::platform
