#pragma once
// The 44-byte ".cda" track file an audio CD shows per track: a RIFF file of form type "CDDA"
// with one "fmt " chunk. All numbers are little-endian.
//
//   0  "RIFF"            4  RIFF size (36)       8  "CDDA"
//  12  "fmt "           16  chunk size (24)     20  version (1), 16-bit
//  22  track number, signed 16-bit
//  24  disc serial      28  start sector (LBA)  32  length in sectors
//  36  start as MSF     40  length as MSF       (frame, second, minute, 0)
//
// The start MSF is the absolute address (LBA + 150); the length MSF is the plain length.
#include <array>
#include <cstddef>
#include <cstdint>

#include "cdrom/msf.h"

namespace velmora::cda {

inline constexpr std::size_t kFileSize = 44;

using Msf = cdrom::Msf;

struct Record {
    std::uint16_t version = 1;
    std::int16_t trackNumber = 0;
    std::uint32_t discSerial = 0;
    std::uint32_t startSector = 0;
    std::uint32_t lengthSectors = 0;
    Msf start;
    Msf length;
};

enum class ParseResult { Ok, TooShort, NotRiff, NotCdda };

// Frames as minutes/seconds/frames; minutes beyond 255 (the record's byte) are cut to 255.
Msf FramesToMsf(std::uint32_t frames);

// The record of a track starting at `startLba` and `lengthFrames` long, with both MSF fields
// derived from those.
Record MakeRecord(int trackNumber, std::uint32_t discSerial, std::uint32_t startLba, std::uint32_t lengthFrames);

std::array<std::uint8_t, kFileSize> Serialize(const Record& record);

// Checks the first kFileSize bytes: "RIFF" at 0 and "CDDA" at 8 are all that is required;
// the other fields are taken as they stand. `out` is filled only on Ok.
ParseResult Parse(const std::uint8_t* data, std::size_t size, Record& out);

}  // namespace velmora::cda
