#pragma once
// The vocabulary of CD-ROM access: drive types (audio read command sets), access paths,
// the INQUIRY identity of a drive and one audio read request.
#include <cstddef>
#include <cstdint>

#include "cdrom/msf.h"

namespace velmora::cdrom {

inline constexpr std::size_t kFrameBytes = 2352;  // one CD-DA frame
inline constexpr std::size_t kTocBytes = 804;     // READ TOC answer: header + 100 descriptors
inline constexpr std::size_t kInquiryBytes = 100;
inline constexpr int kMaxDrives = 8;

// The audio read command set of a drive; the value is the DeviceType setting.
enum class DriveType : int {
    Atapi = 0,
    Atapi2 = 1,
    ScsiNec = 2,
    ScsiSony = 3,
    ScsiPhilips = 4,
    ScsiPioneer = 5,
    ScsiPanasonic = 6,
    ScsiPlextor = 7,
    ScsiRicoh = 8,
    ScsiToshiba = 9,
    ScsiToshiba2 = 10,
    ScsiYamaha = 11,
    ScsiNakamichi = 12,
};
inline constexpr int kDriveTypeCount = 13;

// The "&Type:" list entry of a drive type, e.g. "IDE   - ATAPI".
const char* DriveTypeLabel(DriveType type);
// The code name, e.g. "ScsiToshiba2".
const char* DriveTypeName(DriveType type);
// A stored DeviceType value; anything outside 0..12 gives Atapi.
DriveType DriveTypeFromSetting(int value);

// How commands reach the drives: SCSI pass-through on each drive's own device, or the
// Corvane driver's request record naming the drive by number.
enum class AccessPath { PassThrough, CorvaneDriver };
const char* AccessPathName(AccessPath path);

// INQUIRY text fields, copied verbatim and NUL-terminated; all zero when unknown.
struct DriveIdentity {
    char vendor[9] = {};           // INQUIRY bytes 8-15
    char product[17] = {};         // bytes 16-31
    char revision[5] = {};         // bytes 32-35
    char vendorSpecific[21] = {};  // bytes 36-55
};

// One audio read: `frameCount` frames from `startLba` into `buffer`, which holds at least
// `byteCount` bytes (frameCount x 2352). Only bits 0-23 of the LBA and bits 0-7 of the
// count reach the drive.
struct ReadRequest {
    std::uint32_t startLba = 0;
    std::uint32_t frameCount = 0;
    std::uint32_t byteCount = 0;
    std::uint8_t* buffer = nullptr;
};

}  // namespace velmora::cdrom
