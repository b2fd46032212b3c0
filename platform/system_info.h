#pragma once
// What the system says about its CD-ROM drives: the real drives (SCSI CD-ROM nodes
// /dev/srN) and the Corvane driver's virtual drives (sub-folders of its drive folder),
// listed together with the letter each one goes by.
#include <string>
#include <vector>

namespace velmora::platform {

// The Corvane driver's drive folder: $CORVANE_DRIVES, else $XDG_RUNTIME_DIR/corvane, else
// /tmp/corvane-<uid>. Read from the environment on every call; no trailing '/'.
std::string CorvaneDrivesFolder();
// The driver counts as installed when its drive folder exists.
bool CorvaneDriverInstalled();

// Drive letters run from D to Z: A to C never name a CD-ROM drive.
inline constexpr char kFirstDriveLetter = 'D';
inline constexpr char kLastDriveLetter = 'Z';
// At most this many drives are listed.
inline constexpr int kMaxListedDrives = 8;

// One CD-ROM drive: a real drive's node or a virtual drive's folder, and its letter.
struct CdromDrive {
    char letter = 0;
    bool isVirtual = false;
    int node = -1;     // N of /dev/srN; -1 for a virtual drive
    std::string path;  // the device node, or the virtual drive's folder
};

// Letters for the drives found. A virtual drive keeps its letter; real drive srN takes
// 'D' + N or, when another drive already holds that letter, the next free one (nodes are
// placed in the order given). At most kMaxListedDrives, in letter order.
std::vector<CdromDrive> AssignDriveLetters(const std::string& virtualLetters, const std::vector<int>& realNodes);
// The drives of the machine: the driver's drives (when it is installed) and every SCSI
// CD-ROM node that exists, lettered as above.
std::vector<CdromDrive> ListCdromDrives();
// The letter real drive srN goes by in ListCdromDrives(); 0 when it is not listed.
char LetterOfRealDrive(int node);

// The device node /dev/srN (inside the node folder below).
std::string DeviceNode(int node);
// The folder of a driver drive: CorvaneDrivesFolder() + "/" + letter.
std::string CorvaneDriveFolder(char letter);

// Test seam: the folder that holds the device nodes ("/dev/" by default; "" restores it).
void SetDeviceNodeFolder(const std::string& folder);

}  // namespace velmora::platform
