/*
 * Finds the machine's CD-ROM drives and gives each a letter from D to Z. Real drives are device
 * nodes srN inside a settable node folder, and virtual drives are lettered sub-folders of the
 * driver's drive folder. ListCdromDrives probes both kinds and hands the letters and node numbers
 * to AssignDriveLetters. The node folder is the only shared state, and it is guarded by a mutex.
 */
#include "platform/system_info.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace velmora::platform {
namespace {

std::mutex g_nodeFolderMutex;
std::string g_nodeFolder = "/dev/";

// Returns a copy under the lock, so a concurrent SetDeviceNodeFolder cannot tear the string being
// read.
std::string NodeFolder() {
    std::lock_guard<std::mutex> lock(g_nodeFolderMutex);
    return g_nodeFolder;
}

// Plain stat, so a node of any file type counts, not just a directory.
bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void SetDeviceNodeFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_nodeFolderMutex);
    g_nodeFolder = folder.empty() ? "/dev/" : folder;
    // The trailing slash lets DeviceNode append "srN" directly: "/tmp/nodes" becomes
    // "/tmp/nodes/", so node 2 is "/tmp/nodes/sr2".
    if (g_nodeFolder.back() != '/') g_nodeFolder += '/';
}

std::string CorvaneDrivesFolder() {
    if (const char* v = std::getenv("CORVANE_DRIVES"); v && *v) return v;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) return std::string(v) + "/corvane";
    return "/tmp/corvane-" + std::to_string(::getuid());
}

bool CorvaneDriverInstalled() { return DirectoryExists(CorvaneDrivesFolder()); }

std::string DeviceNode(int node) { return NodeFolder() + "sr" + std::to_string(node); }

std::string CorvaneDriveFolder(char letter) { return CorvaneDrivesFolder() + "/" + letter; }

std::vector<CdromDrive> AssignDriveLetters(const std::string& virtualLetters, const std::vector<int>& realNodes) {
    std::vector<CdromDrive> drives;
    auto taken = [&](char letter) {
        return std::any_of(drives.begin(), drives.end(), [&](const CdromDrive& d) { return d.letter == letter; });
    };
    for (char letter : virtualLetters) {
        if (letter < kFirstDriveLetter || letter > kLastDriveLetter || taken(letter)) continue;
        drives.push_back({letter, true, -1, CorvaneDriveFolder(letter)});
    }
    for (int node : realNodes) {
        // Only nodes 0 to 22 have a home letter (D+0 to Z).
        if (node < 0 || node > kLastDriveLetter - kFirstDriveLetter) continue;
        char letter = static_cast<char>(kFirstDriveLetter + node);
        while (letter <= kLastDriveLetter && taken(letter)) ++letter;
        if (letter > kLastDriveLetter) continue;  // no letter left
        drives.push_back({letter, false, node, DeviceNode(node)});
    }
    // Sorting before the cut keeps the lowest eight letters.
    std::sort(drives.begin(), drives.end(), [](const CdromDrive& a, const CdromDrive& b) { return a.letter < b.letter; });
    if (drives.size() > static_cast<std::size_t>(kMaxListedDrives)) drives.resize(kMaxListedDrives);
    return drives;
}

std::vector<CdromDrive> ListCdromDrives() {
    std::string virtualLetters;
    if (CorvaneDriverInstalled())
        for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter)
            if (DirectoryExists(CorvaneDriveFolder(letter))) virtualLetters += letter;
    std::vector<int> realNodes;
    for (int node = 0; node <= kLastDriveLetter - kFirstDriveLetter; ++node)
        if (Exists(DeviceNode(node))) realNodes.push_back(node);
    return AssignDriveLetters(virtualLetters, realNodes);
}

// Scans the system again on every call.
char LetterOfRealDrive(int node) {
    for (const CdromDrive& drive : ListCdromDrives())
        if (!drive.isVirtual && drive.node == node) return drive.letter;
    return 0;
}

}  // namespace velmora::platform
