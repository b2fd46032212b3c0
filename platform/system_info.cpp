#include "platform/system_info.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace velmora::platform {
namespace {

std::mutex g_nodeFolderMutex;
std::string g_nodeFolder = "/dev/";

std::string NodeFolder() {
    std::lock_guard<std::mutex> lock(g_nodeFolderMutex);
    return g_nodeFolder;
}

bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// Letters D..Z: A to C never name a CD-ROM drive.
constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';

}  // namespace

void SetDeviceNodeFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_nodeFolderMutex);
    g_nodeFolder = folder.empty() ? "/dev/" : folder;
    if (g_nodeFolder.back() != '/') g_nodeFolder += '/';
}

std::string CorvaneDrivesFolder() {
    if (const char* v = std::getenv("CORVANE_DRIVES"); v && *v) return v;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) return std::string(v) + "/corvane";
    return "/tmp/corvane-" + std::to_string(::getuid());
}

bool CorvaneDriverInstalled() { return DirectoryExists(CorvaneDrivesFolder()); }

std::uint32_t PlatformVersion() {
    // The low word carries a version number only for show; callers test the family bit.
    constexpr std::uint32_t kVersion = 0x0004;
    return CorvaneDriverInstalled() ? (kDriverFamilyBit | kVersion) : kVersion;
}

std::string DeviceNodeForLetter(char letter) {
    return NodeFolder() + "sr" + std::to_string(letter - kFirstLetter);
}

std::string CorvaneDriveFolder(char letter) { return CorvaneDrivesFolder() + "/" + letter; }

std::vector<std::string> LogicalDriveRoots() {
    std::vector<std::string> roots;
    const bool driver = IsDriverFamily(PlatformVersion());
    for (char letter = kFirstLetter; letter <= kLastLetter; ++letter) {
        const bool present = driver ? DirectoryExists(CorvaneDriveFolder(letter)) : Exists(DeviceNodeForLetter(letter));
        if (present) roots.push_back(std::string(1, letter) + ":\\");
    }
    return roots;
}

unsigned DriveTypeOfRoot(const std::string& root) {
    if (root.size() < 2 || root[1] != ':') return kDriveTypeNoRootDir;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    if (letter < kFirstLetter || letter > kLastLetter) return kDriveTypeNoRootDir;
    const bool driver = IsDriverFamily(PlatformVersion());
    const bool present = driver ? DirectoryExists(CorvaneDriveFolder(letter)) : Exists(DeviceNodeForLetter(letter));
    return present ? kDriveTypeCdRom : kDriveTypeNoRootDir;
}

}  // namespace velmora::platform
