#include "platform/private_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

bool EnsurePrivateFolder(const std::string& folder, bool create, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = folder + ": " + why;
        return false;
    };
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
    // lstat, not stat: a link to a folder of ours would still be someone else's name.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return fail("is a link, not a folder");
    if (!S_ISDIR(st.st_mode)) return fail("is not a folder");
    if (st.st_uid != ::getuid()) return fail("belongs to another user");
    if ((st.st_mode & 077) != 0) return fail("may be entered by other users (mode must be 0700)");
    return true;
}

}  // namespace velmora::platform
