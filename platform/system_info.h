#pragma once
// What the system says about itself and its drives: the platform version (whose top bit
// marks the family that reaches drives through the Corvane driver) and the logical drive
// list with each root's drive type.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

// Top bit of the version word: the driver family.
inline constexpr std::uint32_t kDriverFamilyBit = 0x80000000u;
// Drive type of a root that is a CD-ROM drive; 1 for a root that does not exist.
inline constexpr unsigned kDriveTypeCdRom = 5;
inline constexpr unsigned kDriveTypeNoRootDir = 1;

// The Corvane driver's drive folder: $CORVANE_DRIVES, else $XDG_RUNTIME_DIR/corvane, else
// /tmp/corvane-<uid>. Read from the environment on every call; no trailing '/'.
std::string CorvaneDrivesFolder();
// The driver counts as installed when its drive folder exists.
bool CorvaneDriverInstalled();

// The version word: kDriverFamilyBit set exactly when the driver is installed.
std::uint32_t PlatformVersion();
inline bool IsDriverFamily(std::uint32_t version) { return (version & kDriverFamilyBit) != 0; }

// The roots of the logical drives ("D:\", "E:\", ...) in the system's order. With the
// driver installed these are its drives (sub-folders of the drive folder named by one
// letter D..Z, in letter order); otherwise one per SCSI CD-ROM node /dev/srN that exists,
// with letter 'D' + N, in number order.
std::vector<std::string> LogicalDriveRoots();
// kDriveTypeCdRom for a root of the list above, kDriveTypeNoRootDir otherwise.
unsigned DriveTypeOfRoot(const std::string& root);

// The device node of drive `letter` on the pass-through path: /dev/sr<letter - 'D'>.
std::string DeviceNodeForLetter(char letter);
// The folder of a driver drive: CorvaneDrivesFolder() + "/" + letter.
std::string CorvaneDriveFolder(char letter);

// Test seam: the folder that holds the device nodes ("/dev/" by default; "" restores it).
void SetDeviceNodeFolder(const std::string& folder);

}  // namespace velmora::platform
