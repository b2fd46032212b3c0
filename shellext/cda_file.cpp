/*
 * Converts between a track's record and its 44-byte .cda form. MakeRecord derives both MSF fields
 * from sector numbers. Serialize writes every field at its fixed little-endian offset. Parse reads
 * the same offsets back after checking only the two tags.
 */
#include "shellext/cda_file.h"

#include <cstring>

#include "platform/little_endian.h"

namespace velmora::cda {
namespace {

using platform::GetLE16;
using platform::GetLE32;
using platform::PutLE16;
using platform::PutLE32;

// The RIFF size counts the bytes after the tag and the size field: 44 - 8 = 36.
constexpr std::uint32_t kRiffSize = kFileSize - 8;
constexpr std::uint32_t kFormatChunkSize = 24;

// The record keeps each field in one byte: frame, second, minute, 0.
std::uint32_t PackMsf(const Msf& msf) {
    // Minutes above 255 are held at 255 rather than wrapping to a small count; second and frame
    // keep their low byte.
    return Msf{msf.minute > 255 ? 255 : msf.minute, msf.second & 0xFF, msf.frame & 0xFF}.Packed();
}

// Reads the three low bytes into the same fields PackMsf fills; the top byte is ignored.
Msf UnpackMsf(std::uint32_t packed) { return Msf{(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF}; }

}  // namespace

Msf FramesToMsf(std::uint32_t frames) {
    Msf msf = Msf::FromFrames(frames);
    if (msf.minute > 255) msf.minute = 255;
    return msf;
}

Record MakeRecord(int trackNumber, std::uint32_t discSerial, std::uint32_t startLba, std::uint32_t lengthFrames) {
    Record r;
    r.trackNumber = static_cast<std::int16_t>(trackNumber);
    r.discSerial = discSerial;
    r.startSector = startLba;
    r.lengthSectors = lengthFrames;
    // The start MSF is absolute, so the lead-in frames are added before converting; the length is
    // not shifted.
    r.start = FramesToMsf(startLba + cdrom::kLeadInFrames);
    r.length = FramesToMsf(lengthFrames);
    return r;
}

std::array<std::uint8_t, kFileSize> Serialize(const Record& record) {
    std::array<std::uint8_t, kFileSize> b{};
    std::memcpy(&b[0], "RIFF", 4);
    PutLE32(&b[4], kRiffSize);
    std::memcpy(&b[8], "CDDA", 4);
    std::memcpy(&b[12], "fmt ", 4);
    PutLE32(&b[16], kFormatChunkSize);
    PutLE16(&b[20], record.version);
    PutLE16(&b[22], static_cast<std::uint16_t>(record.trackNumber));
    PutLE32(&b[24], record.discSerial);
    PutLE32(&b[28], record.startSector);
    PutLE32(&b[32], record.lengthSectors);
    PutLE32(&b[36], PackMsf(record.start));
    PutLE32(&b[40], PackMsf(record.length));
    return b;
}

ParseResult Parse(const std::uint8_t* data, std::size_t size, Record& out) {
    // Nothing is read from a null or short buffer; bytes past the 44th are ignored.
    if (!data || size < kFileSize) return ParseResult::TooShort;
    if (std::memcmp(data, "RIFF", 4) != 0) return ParseResult::NotRiff;
    if (std::memcmp(data + 8, "CDDA", 4) != 0) return ParseResult::NotCdda;
    Record r;
    r.version = GetLE16(data + 20);
    r.trackNumber = static_cast<std::int16_t>(GetLE16(data + 22));
    r.discSerial = GetLE32(data + 24);
    r.startSector = GetLE32(data + 28);
    r.lengthSectors = GetLE32(data + 32);
    r.start = UnpackMsf(GetLE32(data + 36));
    r.length = UnpackMsf(GetLE32(data + 40));
    out = r;
    return ParseResult::Ok;
}

}  // namespace velmora::cda
