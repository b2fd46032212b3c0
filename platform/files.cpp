/*
 * Works out the per-user, program and install folders from environment variables and the running
 * executable's own path, creates whole folder paths, and reports free disk space. Most folder
 * results pass through WithSlash or JoinFolder, so callers can append a file name directly.
 * FreeBytesAvailable first consults a probe function held in an atomic pointer, which
 * SetFreeSpaceProbe can swap at any time. Without a probe it asks statvfs, walking up to the
 * nearest existing parent.
 */
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/text_trim.h"

namespace velmora::platform {
namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so the fallback is used.
    return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "/tmp"); }

std::atomic<FreeSpaceProbe> g_freeSpaceProbe{nullptr};

}  // namespace

std::string ProgramFolder() {
    if (const char* home = std::getenv("VELMORA_HOME"); home && *home) return WithSlash(home);
    return DataFolder() + "velmora/";
}

bool EnsureProgramFolder() { return CreateDirectoryPath(ProgramFolder()); }

bool DirectoryExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    // Walk the components from the root, creating each missing one.
    for (std::size_t pos = path.find('/', 1); ; pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        // EEXIST is accepted for every prefix, even one that is a file, so the walk goes on; the
        // final DirectoryExists check decides the result.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    return DirectoryExists(path);
}

void SetFreeSpaceProbe(FreeSpaceProbe probe) { g_freeSpaceProbe.store(probe); }

std::optional<std::uint64_t> FreeBytesAvailable(const std::string& path) {
    // The probe is loaded once into a local, so a concurrent SetFreeSpaceProbe cannot change it
    // between the test and the call.
    if (const FreeSpaceProbe probe = g_freeSpaceProbe.load()) return probe(path);
    // A folder that is about to be created is asked about through its nearest parent.
    std::string probePath = path.empty() ? std::string(".") : path;
    struct statvfs vfs{};
    while (::statvfs(probePath.c_str(), &vfs) != 0) {
        // Only a missing component moves the search up a level; any other error, such as EACCES,
        // gives nullopt.
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        TrimTrailing(probePath, IsSlash, 1);
        const auto slash = probePath.rfind('/');
        // Each pass drops one component: "/a/b/c" becomes "/a/b", "/a" becomes "/", and "name"
        // becomes ".".
        if (slash == std::string::npos) probePath = ".";
        else if (slash == 0) probePath = "/";
        else probePath.resize(slash);
    }
    // Both fields are widened before multiplying, so the byte count is computed in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

std::string TemporaryFolder() { return EnvOr("TMPDIR", "/tmp"); }

std::string ConfigFolder() {
    const char* home = std::getenv("HOME");
    // Unlike DataFolder, which falls back to /tmp, an unset HOME here gives "/.config/".
    return WithSlash(EnvOr("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config"));
}

std::string DataFolder() { return WithSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share")); }

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    // readlink does not add a terminating zero, so only the returned length n is used to build the
    // string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string exe(buf, static_cast<std::size_t>(n));
    // If there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string JoinFolder(const std::string& folder, const std::string& relative) {
    std::string out = WithSlash(folder);
    std::size_t pos = 0;
    while (pos < relative.size()) {
        std::size_t end = relative.find('/', pos);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(pos, end - pos);
        pos = end + 1;
        // A ".." at the root is dropped, so JoinFolder("/", "../x") gives "/x/".
        if (part.empty() || part == "." || (part == ".." && out == "/")) continue;
        // Out of the last component of `out`, unless that is the root or itself "..".
        const std::size_t cut = out.size() > 1 ? out.rfind('/', out.size() - 2) : std::string::npos;
        if (part == ".." && cut != std::string::npos && out.compare(cut + 1, 3, "../") != 0) {
            out.erase(cut + 1);
        } else {
            out += part + "/";
        }
    }
    return out;
}

std::string PrivateLibraryFolder() { return JoinFolder(ExecutableFolder(), VELMORA_LIBS_FROM_PROGRAMS); }

std::string ProgramDataFolder() { return JoinFolder(ExecutableFolder(), VELMORA_DATA_FROM_PROGRAMS); }

}  // namespace velmora::platform
