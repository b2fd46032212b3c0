#pragma once
// The drives folder: one sub-folder per virtual drive letter holding the drive's
// configuration, its delivery-failure counter and, while a disc is in, its .cda files.
// Separate processes (the drive command, the program) share the drives through it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr int kDriveTypeCount = 13;
inline constexpr const char* kConfigFileName = "drive.conf";
inline constexpr const char* kFailureCounterFileName = "failures";
inline constexpr const char* kFolderLockFileName = ".lock";

struct BadRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;  // inclusive
};

struct DriveConfig {
    int type = 0;  // command set 0..12
    std::string vendor = "CORVANE";
    std::string product = "VIRTUAL CD-ROM";
    std::string revision = "1.0";
    std::string text;      // vendor-specific INQUIRY text
    unsigned speed = 0;    // read speed in multiples of 75 frames a second; 0 = as fast as memory
    std::vector<BadRange> bad;
    unsigned failFirst = 0;  // requests that are not delivered after the drive is added or a disc inserted
    std::string image;       // the inserted image; empty: no disc
    std::string driveId;     // new for every added drive
    std::string discId;      // new for every inserted disc
};

// Widths of the INQUIRY identity fields.
inline constexpr std::size_t kVendorWidth = 8;
inline constexpr std::size_t kProductWidth = 16;
inline constexpr std::size_t kRevisionWidth = 4;
inline constexpr std::size_t kVendorTextWidth = 20;

const char* DriveTypeName(int type);

// $CORVANE_DRIVES, else $XDG_RUNTIME_DIR/corvane, else /tmp/corvane-<uid>.
std::filesystem::path DefaultDrivesFolder();
// Whether the drives folder may be used; with `create` a missing one is made (mode 0700).
// A folder the user named in $CORVANE_DRIVES is theirs to choose and need only be a
// folder. The default ones must be private to the user (a real folder of theirs, mode
// 0700): /tmp/corvane-<uid> could have been made by someone else, who would then steer
// what the drive command writes. False with `*error` otherwise.
bool DrivesFolderUsable(const std::filesystem::path& drives, bool create, std::string* error);
// Drive letters D to Z; lower case is accepted. 0 when `text` names no letter.
char ParseDriveLetter(std::string_view text);
std::filesystem::path DriveFolder(const std::filesystem::path& drives, char letter);

std::string SerializeConfig(const DriveConfig& config);
std::optional<DriveConfig> ParseConfig(std::string_view text, std::string* error);
// Checks the identity fields (printable ASCII within their widths) and the type.
bool ValidateConfig(const DriveConfig& config, std::string* error);
bool ReadDriveConfig(const std::filesystem::path& driveFolder, DriveConfig* config, std::string* error);
bool WriteDriveConfig(const std::filesystem::path& driveFolder, const DriveConfig& config, std::string* error);

// The delivery-failure counter, shared by every process under a file lock: true when the
// request now being made is one of the first `failFirst` and must not be delivered.
bool ConsumeDeliveryFailure(const std::filesystem::path& driveFolder, unsigned failFirst);
void ResetDeliveryFailures(const std::filesystem::path& driveFolder);

// Operations of the drive command; each takes the drives folder lock.
bool AddDrive(const std::filesystem::path& drives, char letter, DriveConfig config, std::string* error);
bool InsertDisc(const std::filesystem::path& drives, char letter, const std::filesystem::path& image,
                std::string* error);
bool EjectDisc(const std::filesystem::path& drives, char letter, std::string* error);
bool RemoveDrive(const std::filesystem::path& drives, char letter, std::string* error);

struct DriveListing {
    char letter = 0;
    DriveConfig config;
    int trackCount = 0;  // tracks of the inserted disc, 0 without one
};
std::vector<DriveListing> ListDrives(const std::filesystem::path& drives);

}  // namespace corvane
