/*
 * Maps each drive type to its code name and its "&Type:" list label through one table indexed by
 * the enum value, and turns stored settings and access paths into values and names; an
 * out-of-range type or setting falls back to Atapi, the first entry.
 */
#include "cdrom/cdrom_types.h"

namespace velmora::cdrom {
namespace {

struct TypeText {
    const char* name;
    const char* label;
};

// Rows follow the enum order, so row v describes the type whose value is v.
constexpr TypeText kTypes[kDriveTypeCount] = {
    {"Atapi", "IDE   - ATAPI"},
    {"Atapi2", "IDE   - ATAPI(2)"},
    {"ScsiNec", "SCSI - NEC"},
    {"ScsiSony", "SCSI - SONY"},
    {"ScsiPhilips", "SCSI - PHILIPS"},
    {"ScsiPioneer", "SCSI - PIONEER"},
    {"ScsiPanasonic", "SCSI - PANASONIC"},
    {"ScsiPlextor", "SCSI - PLEXTOR"},
    {"ScsiRicoh", "SCSI - RICOH"},
    {"ScsiToshiba", "SCSI - TOSHIBA"},
    {"ScsiToshiba2", "SCSI - TOSHIBA(2)"},
    {"ScsiYamaha", "SCSI - YAMAHA"},
    {"ScsiNakamichi", "SCSI - NAKAMICHI"},
};

// An out-of-range value gives 0, so a bad cast still reads a valid row.
int Index(DriveType type) {
    const int v = static_cast<int>(type);
    return v >= 0 && v < kDriveTypeCount ? v : 0;
}

}  // namespace

const char* DriveTypeLabel(DriveType type) { return kTypes[Index(type)].label; }
const char* DriveTypeName(DriveType type) { return kTypes[Index(type)].name; }

DriveType DriveTypeFromSetting(int value) {
    return value >= 0 && value < kDriveTypeCount ? static_cast<DriveType>(value) : DriveType::Atapi;
}

const char* AccessPathName(AccessPath path) {
    return path == AccessPath::CorvaneDriver ? "CorvaneDriver" : "PassThrough";
}

}  // namespace velmora::cdrom
