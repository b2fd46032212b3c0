#pragma once
// SCSI operation codes, status values and sense codes of the commands the program sends
// and the Corvane driver's drives answer. Header-only, so the driver shares the names
// without linking anything of the program.
#include <cstdint>

namespace velmora::scsi {

// Operation codes (CDB byte 0).
inline constexpr std::uint8_t kTestUnitReady = 0x00;
inline constexpr std::uint8_t kInquiry = 0x12;
inline constexpr std::uint8_t kModeSelect6 = 0x15;
inline constexpr std::uint8_t kModeSense6 = 0x1A;
inline constexpr std::uint8_t kStartStopUnit = 0x1B;  // byte 4: bit 1 load/eject, bit 0 start
inline constexpr std::uint8_t kRead10 = 0x28;
inline constexpr std::uint8_t kReadToc = 0x43;  // READ TOC/PMA/ATIP
inline constexpr std::uint8_t kReadCd = 0xBE;
inline constexpr std::uint8_t kVendorReadD4 = 0xD4;
inline constexpr std::uint8_t kVendorReadD8 = 0xD8;

// Status with which a drive ends a command.
inline constexpr std::uint8_t kStatusGood = 0x00;
inline constexpr std::uint8_t kStatusCheckCondition = 0x02;
inline constexpr std::uint8_t kStatusBusy = 0x08;
inline constexpr std::uint8_t kStatusReservationConflict = 0x18;

// Sense keys and the additional sense code of an empty drive.
inline constexpr std::uint8_t kSenseNotReady = 0x02;
inline constexpr std::uint8_t kSenseMediumError = 0x03;
inline constexpr std::uint8_t kSenseIllegalRequest = 0x05;
inline constexpr std::uint8_t kAscMediumNotPresent = 0x3A;

}  // namespace velmora::scsi
