#include "platform/runtime_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

std::string RuntimeFolder() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) {
        std::string folder(v);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return "/tmp/velmora-" + std::to_string(::getuid());
}

bool EnsureRuntimeFolder() {
    const std::string folder = RuntimeFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Velmora: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    // /tmp is shared: a folder of that name made by someone else, or a link planted there,
    // would hand them the lock and the sockets.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        std::fprintf(stderr, "Velmora: %s is not a folder of this user\n", folder.c_str());
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        std::fprintf(stderr, "Velmora: cannot make %s private: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace velmora::platform
