/*
 * Finds the user's runtime folder, from XDG_RUNTIME_DIR or else a per-user folder under /tmp, and
 * checks through EnsurePrivateFolder that it is private. The creating and the checking entry
 * points share one helper, and its error line goes to standard error only on the process's first
 * failure.
 */
#include "platform/runtime_folder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/private_folder.h"
#include "platform/text_trim.h"

namespace velmora::platform {
namespace {

bool CheckRuntimeFolder(bool create) {
    const std::string folder = RuntimeFolder();
    struct stat st {};
    // Only the checking path stops here: a missing folder is a quiet false with no log line, since
    // nothing can be running.
    if (!create && ::lstat(folder.c_str(), &st) != 0) return false;  // not there: nothing runs
    std::string error;
    if (EnsurePrivateFolder(folder, create, &error)) return true;
    // Said once: every lock probe and post would repeat it.
    static std::atomic<bool> said{false};
    // The exchange lets just the first failing call print, even when several threads fail at once.
    if (!said.exchange(true)) std::fprintf(stderr, "Velmora: the runtime folder is not usable: %s\n", error.c_str());
    return false;
}

}  // namespace

std::string RuntimeFolder() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) {
        std::string folder(v);
        TrimTrailing(folder, IsSlash, 1);
        return folder;
    }
    // For example, uid 1000 without XDG_RUNTIME_DIR gives /tmp/velmora-1000.
    return "/tmp/velmora-" + std::to_string(::getuid());
}

bool EnsureRuntimeFolder() { return CheckRuntimeFolder(true); }

bool RuntimeFolderUsable() { return CheckRuntimeFolder(false); }

}  // namespace velmora::platform
