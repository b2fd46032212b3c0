#pragma once
// The single-instance lock: an exclusive flock on a file in the user's runtime folder,
// held for the life of the process. The system drops it when the process ends, however it
// ends, so a crashed copy never keeps the next one from starting.
#include <string>

#include "platform/file_handle.h"

namespace velmora::platform {

// The lock file's name: the text the program has always used for its lock.
inline constexpr const char* kSingleInstanceName = "Velmora Should Only Run One Time!";

// Full path of the lock file in RuntimeFolder().
std::string SingleInstanceLockPath();

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,        // this process is the running instance now
        AlreadyRunning,  // another live process holds the lock
        Failed,          // the lock could not be tried (no private runtime folder, ...)
    };

    // Tries the lock without waiting. Calling it again after Acquired keeps the lock.
    Result Acquire();
    bool Held() const { return held_; }
    // Gives the lock up (a second instance closes it before it ends).
    void Release();

private:
    File file_;
    bool held_ = false;
};

// Whether some process (this one included) holds the lock; the file-manager extension asks
// this to know whether the program runs. The probe takes a shared lock for a moment, never
// the exclusive one, so a program starting at that instant still gets its lock. Without a
// private runtime folder nothing runs as far as the probe knows, and nothing in the
// folder is opened.
bool IsSingleInstanceLockHeld();

}  // namespace velmora::platform
