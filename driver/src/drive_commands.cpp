/*
 * Answers SCSI command blocks the way a CD drive would, serving them from a DiscImage. ExecuteCdb
 * checks the block's length for its opcode group, then routes the opcode to a handler. A
 * DriveModel, chosen by config.type, decides which read command and which mode commands the drive
 * accepts; any other command is refused as an invalid opcode. Every read ends in ReadSectors,
 * which checks range, track mode, buffer size and configured bad ranges before reading, then paces
 * the transfer. DriveState carries the block length chosen by MODE SELECT, which READ(10) and D4h
 * consult, and the time the next read may finish.
 */
#include "drive_commands.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "cdrom/msf.h"
#include "disc_image.h"

namespace corvane {
namespace {

// Operation codes, named as the program names them.
using velmora::scsi::kInquiry;
using velmora::scsi::kModeSelect6;
using velmora::scsi::kModeSense6;
using velmora::scsi::kRead10;
using velmora::scsi::kReadCd;
using velmora::scsi::kReadToc;
using velmora::scsi::kTestUnitReady;
using velmora::scsi::kVendorReadD4;
using velmora::scsi::kVendorReadD8;

// Additional sense codes.
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscLbaOutOfRange = 0x21;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscInvalidFieldInParameters = 0x26;
constexpr std::uint8_t kAscUnrecoveredReadError = 0x11;
using velmora::scsi::kAscMediumNotPresent;
constexpr std::uint8_t kAscIllegalModeForTrack = 0x64;

constexpr std::size_t kInquiryLength = 56;  // standard data plus 20 bytes of vendor text
// Used twice: as the track number of the lead-out descriptor, and as a READ TOC start track that
// asks for the lead-out alone.
constexpr std::uint8_t kLeadOutTrack = 0xAA;

// Which read command each command set answers, in the order of the type numbers.
constexpr DriveModel kModels[kDriveTypeCount] = {
    {AudioRead::ReadCd, false, false},    // 0 ATAPI
    {AudioRead::ReadCd, false, false},    // 1 ATAPI (user data selection)
    {AudioRead::VendorD4, false, false},  // 2
    {AudioRead::VendorD8, false, false},  // 3
    {AudioRead::Read10, true, false},     // 4
    {AudioRead::VendorD8, false, false},  // 5
    {AudioRead::VendorD4, true, false},   // 6: D4h, but only at 2352-byte blocks
    {AudioRead::VendorD8, false, false},  // 7
    {AudioRead::VendorD8, false, false},  // 8
    {AudioRead::Read10, true, false},     // 9
    {AudioRead::Read10, true, true},      // 10: also MODE SENSE
    {AudioRead::VendorD8, false, false},  // 11
    {AudioRead::VendorD8, false, false},  // 12
};

// Errors go out as CHECK CONDITION results; the handlers return a value-initialised ScsiResult for
// good status.
ScsiResult Check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0) {
    return {kStatusCheckCondition, key, asc, ascq};
}
ScsiResult IllegalRequest(std::uint8_t asc) { return Check(kSenseIllegalRequest, asc); }
ScsiResult NoMedium() { return Check(kSenseNotReady, kAscMediumNotPresent); }

// CDB fields are big-endian: bytes 0x01 0x2C give 300.
std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t Be24(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Fills `width` bytes with spaces and cuts longer text short, so the fixed-width INQUIRY fields
// never carry a terminator.
void CopyPadded(std::uint8_t* out, const std::string& text, std::size_t width) {
    std::memset(out, ' ', width);
    std::memcpy(out, text.data(), std::min(width, text.size()));
}

// Copies a prepared response: no more than the command allows and the buffer holds.
ScsiResult Deliver(const std::uint8_t* response, std::size_t size, std::uint32_t allocation, std::uint8_t* buffer,
                   std::uint32_t transferLength) {
    // With a 56-byte response, allocation 36 and a 255-byte buffer, 36 bytes go out and the rest
    // of the buffer stays as it was; a cut-short response still reports good status.
    const std::size_t n = std::min<std::size_t>({size, allocation, transferLength});
    if (n > 0) std::memcpy(buffer, response, n);
    return {};
}

ScsiResult Inquiry(const DriveConfig& config, const std::uint8_t* cdb, std::uint8_t* buffer, std::uint32_t transferLength) {
    // Bit 0 of byte 1 is EVPD, a request for a vital product data page.
    if (cdb[1] & 0x01) return IllegalRequest(kAscInvalidFieldInCdb);  // no vital product data pages
    std::uint8_t data[kInquiryLength] = {};
    data[0] = 0x05;  // CD-ROM device
    data[1] = 0x80;  // removable medium
    data[2] = 0x02;
    data[3] = 0x02;  // response data format
    // The additional length counts the bytes after byte 4: 56 − 5 = 51.
    data[4] = static_cast<std::uint8_t>(kInquiryLength - 5);
    CopyPadded(data + 8, config.vendor, kVendorWidth);
    CopyPadded(data + 16, config.product, kProductWidth);
    CopyPadded(data + 32, config.revision, kRevisionWidth);
    CopyPadded(data + 36, config.text, kVendorTextWidth);
    // The allocation length sits in CDB bytes 3 and 4.
    return Deliver(data, sizeof data, Be16(cdb + 3), buffer, transferLength);
}

// The LBA form is a 32-bit big-endian number; the MSF form is a zero byte followed by minute,
// second and frame.
void PutAddress(std::uint8_t* p, std::uint32_t lba, bool msf) {
    if (!msf) {
        PutBe32(p, lba);
        return;
    }
    const velmora::cdrom::Msf address = velmora::cdrom::Msf::FromLba(lba);
    p[0] = 0;
    p[1] = static_cast<std::uint8_t>(address.minute);
    p[2] = static_cast<std::uint8_t>(address.second);
    p[3] = static_cast<std::uint8_t>(address.frame);
}

ScsiResult ReadToc(const DiscImage* disc, const std::uint8_t* cdb, std::uint8_t* buffer, std::uint32_t transferLength) {
    if (disc == nullptr) return NoMedium();
    // The format sits in the low nibble of byte 2; when that is zero, the top two bits of byte 9
    // supply it. Only format 0, the track list, is answered.
    unsigned format = cdb[2] & 0x0F;
    if (format == 0) format = cdb[9] >> 6;  // older drives take the format from the control byte
    if (format != 0) return IllegalRequest(kAscInvalidFieldInCdb);
    const bool msf = (cdb[1] & 0x02) != 0;
    const unsigned startTrack = cdb[6];
    const auto& tracks = disc->tracks();
    // Relies on the disc having at least one track. A start track of 0, or any number up to the
    // last track, lists every track from that number on; a higher number is refused unless it is
    // 0xAA.
    if (startTrack > static_cast<unsigned>(tracks.back().number) && startTrack != kLeadOutTrack)
        return IllegalRequest(kAscInvalidFieldInCdb);

    // Header and up to 99 tracks plus the lead-out.
    std::uint8_t data[4 + 8 * 100] = {};
    std::size_t size = 4;
    // Each descriptor takes 8 bytes: bytes 0 and 3 stay zero, byte 1 holds ADR and control (0x04
    // marks a data track), byte 2 the track number, and bytes 4–7 the address.
    auto addDescriptor = [&](std::uint8_t control, std::uint8_t number, std::uint32_t lba) {
        std::uint8_t* d = data + size;
        d[1] = static_cast<std::uint8_t>(0x10 | control);  // ADR 1: position data
        d[2] = number;
        PutAddress(d + 4, lba, msf);
        size += 8;
    };
    // Start track 0xAA skips this loop. For tracks 1–3 and start track 2, the TOC holds
    // descriptors 2, 3 and 0xAA: 4 + 24 = 28 bytes.
    for (const TocTrack& track : tracks) {
        if (startTrack != kLeadOutTrack && static_cast<unsigned>(track.number) >= startTrack)
            addDescriptor(track.audio() ? 0x00 : 0x04, static_cast<std::uint8_t>(track.number), track.start);
    }
    // The lead-out takes its control bits from the last track.
    addDescriptor(tracks.back().audio() ? 0x00 : 0x04, kLeadOutTrack, disc->leadOut());
    // The length field leaves out its own two bytes, so 28 bytes give 26.
    PutBe16(data, static_cast<std::uint32_t>(size - 2));
    data[2] = static_cast<std::uint8_t>(tracks.front().number);
    data[3] = static_cast<std::uint8_t>(tracks.back().number);
    return Deliver(data, size, Be16(cdb + 7), buffer, transferLength);
}

// The block length MODE SENSE reports before a host has chosen one: the drive's own
// for the medium, 2352 bytes for a disc that starts with audio. The audio reads still
// need the host to select it.
std::uint32_t ReportedBlockLength(const DiscImage* disc, const DriveState& state) {
    if (state.blockLengthSelected) return state.blockLength;
    if (disc != nullptr && disc->tracks().front().audio()) return kRawSectorSize;
    return 2048;
}

ScsiResult ModeSense(const DiscImage* disc, const DriveState& state, const std::uint8_t* cdb, std::uint8_t* buffer,
                     std::uint32_t transferLength) {
    // Page 0 and "all pages" (0x3F) are accepted, but no page data is returned: only the header
    // and, at most, the block descriptor.
    const unsigned page = cdb[2] & 0x3F;
    if (page != 0x00 && page != 0x3F) return IllegalRequest(kAscInvalidFieldInCdb);
    // The DBD bit (byte 1, bit 3) turns off the 8-byte block descriptor. The descriptor fills
    // bytes 4–11, with the block length in bytes 9–11.
    const bool withDescriptor = (cdb[1] & 0x08) == 0;
    std::uint8_t data[12] = {};
    std::size_t size = 4;
    if (withDescriptor) {
        data[3] = 8;
        const std::uint32_t length = ReportedBlockLength(disc, state);
        data[9] = static_cast<std::uint8_t>(length >> 16);
        data[10] = static_cast<std::uint8_t>(length >> 8);
        data[11] = static_cast<std::uint8_t>(length);
        size = 12;
    }
    // The mode data length leaves out its own byte: 11 with the descriptor, 3 without.
    data[0] = static_cast<std::uint8_t>(size - 1);
    return Deliver(data, size, cdb[4], buffer, transferLength);
}

ScsiResult ModeSelect(DriveState& state, const std::uint8_t* cdb, const std::uint8_t* buffer, std::uint32_t transferLength) {
    // The parameter list arrives in `buffer`, and byte 4 of the CDB gives its length. A length of
    // 0 changes nothing; otherwise the list must fit the transfer and hold at least the 4-byte
    // header.
    const std::uint32_t listLength = cdb[4];
    if (listLength == 0) return {};
    if (listLength > transferLength || listLength < 4) return IllegalRequest(kAscParameterListLength);
    const std::uint32_t descriptorLength = buffer[3];
    // A descriptor length of 0 leaves the block length as it was. Changing it needs the full 12
    // bytes of header and descriptor.
    if (descriptorLength == 0) return {};
    if (descriptorLength != 8) return IllegalRequest(kAscInvalidFieldInParameters);
    if (listLength < 12) return IllegalRequest(kAscParameterListLength);
    const std::uint32_t length = Be24(buffer + 9);
    // Only 2048 and 2352 can be chosen; READ(10) and D4h read whichever one is held in the state.
    if (length != 2048 && length != kRawSectorSize) return IllegalRequest(kAscInvalidFieldInParameters);
    state.blockLength = length;
    state.blockLengthSelected = true;
    return {};
}

bool InBadRange(const DriveConfig& config, std::uint32_t lba, std::uint32_t count) {
    // Ranges are inclusive and the test is for overlap. The sum is taken in 64 bits, so a read
    // near LBA 2³²−1 does not wrap. Count is at least 1, because ReadSectors returns before this
    // for 0. A bad range 100–109 and a read of 10 sectors at 105 (last 114) overlap.
    const std::uint64_t last = static_cast<std::uint64_t>(lba) + count - 1;
    for (const BadRange& range : config.bad) {
        if (range.first <= last && range.last >= lba) return true;
    }
    return false;
}

// A drive at a set speed delivers 75 × speed frames a second; at none, as fast as the
// image can be read.
void Pace(const DriveConfig& config, DriveState& state, std::uint32_t frames) {
    // nextRead holds the time the previous transfer would have ended. Starting from the later of
    // that and now lines back-to-back reads up one after another, while an idle gap earns no
    // credit. At speed 4, 30 frames take 30·10⁶ / (75·4) = 100 000 µs. The sleep happens after the
    // data is already in the buffer.
    if (config.speed == 0 || frames == 0) return;
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    const auto start = std::max(now, state.nextRead);
    const auto duration = std::chrono::microseconds(static_cast<std::int64_t>(frames) * 1000000 /
                                                    (velmora::cdrom::kFramesPerSecond * config.speed));
    state.nextRead = start + duration;
    std::this_thread::sleep_until(state.nextRead);
}

enum class Delivery {
    Raw,       // 2352 bytes a sector whatever its mode
    AudioOnly, // 2352 bytes of audio; a data sector is an illegal mode for the command
    UserData,  // audio 2352, data sectors their user data
    Block2048, // data sectors' 2048 bytes; audio is an illegal mode
};

// Checks the whole range first, so that a refused read leaves the buffer untouched.
ScsiResult ReadSectors(const DriveConfig& config, const DiscImage* disc, DriveState& state, std::uint32_t lba,
                       std::uint32_t count, Delivery delivery, std::uint8_t* buffer, std::uint32_t transferLength) {
    if (disc == nullptr) return NoMedium();
    if (count == 0) return {};
    // Written as a subtraction so that lba + count cannot overflow. With lead-out 1000, lba 990
    // and count 20, the check is 20 > 10, so the read is refused.
    if (lba >= disc->leadOut() || count > disc->leadOut() - lba) return IllegalRequest(kAscLbaOutOfRange);
    std::uint64_t bytes = static_cast<std::uint64_t>(count) * kRawSectorSize;
    if (delivery != Delivery::Raw) {
        bytes = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const TrackMode mode = disc->ModeAt(lba + i);
            switch (delivery) {
                case Delivery::AudioOnly:
                    if (mode != TrackMode::Audio) return IllegalRequest(kAscIllegalModeForTrack);
                    bytes += kRawSectorSize;
                    break;
                // Each sector counts at its own mode's size, so a read that crosses a track
                // boundary adds up mixed sizes.
                case Delivery::UserData: bytes += DiscImage::UserDataSize(mode); break;
                case Delivery::Block2048:
                    if (mode != TrackMode::Mode1_2352 && mode != TrackMode::Mode1_2048)
                        return IllegalRequest(kAscIllegalModeForTrack);
                    bytes += 2048;
                    break;
                case Delivery::Raw: break;
            }
        }
    }
    // The host's buffer must hold the whole answer; otherwise nothing is read.
    if (bytes > transferLength) return IllegalRequest(kAscInvalidFieldInCdb);
    // A configured bad range fails only a read that passed every other check, and it reports the
    // same error as a real I/O failure.
    if (InBadRange(config, lba, count)) return Check(kSenseMediumError, kAscUnrecoveredReadError);
    // Block2048 goes through ReadUserData, since by this point only Mode 1 sectors can remain in
    // the range.
    bool ok = delivery == Delivery::Raw || delivery == Delivery::AudioOnly ? disc->ReadRaw(lba, count, buffer)
                                                                          : disc->ReadUserData(lba, count, buffer);
    if (!ok) return Check(kSenseMediumError, kAscUnrecoveredReadError);
    // Only a successful read is paced.
    Pace(config, state, count);
    return {};
}

ScsiResult ReadCd(const DriveConfig& config, const DiscImage* disc, DriveState& state, const std::uint8_t* cdb,
                  std::uint8_t* buffer, std::uint32_t transferLength) {
    // Bits 2–4 of byte 1 give the expected sector type: 0 any, 1 CD-DA, 2 Mode 1, 3 Mode 2. Byte
    // 10, the sub-channel selection, must be zero.
    const unsigned sectorType = (cdb[1] >> 2) & 0x07;
    const std::uint8_t selection = cdb[9];
    if (cdb[10] != 0 || sectorType > 3) return IllegalRequest(kAscInvalidFieldInCdb);
    Delivery delivery;
    // Selection 0x10 asks for user data alone; 0xF0 and 0xF8 ask for the full sector, which is
    // answered with the raw 2352 bytes.
    if (selection == 0x10) {
        delivery = Delivery::UserData;
    } else if (selection == 0xF0 || selection == 0xF8) {
        delivery = Delivery::Raw;
    } else {
        return IllegalRequest(kAscInvalidFieldInCdb);
    }
    const std::uint32_t lba = Be32(cdb + 2);
    // The transfer length is 24 bits, in bytes 6–8.
    const std::uint32_t count = Be24(cdb + 6);
    if (sectorType == 1) {
        // Expecting CD-DA overrides the selection byte, so audio always goes out as 2352 bytes.
        delivery = Delivery::AudioOnly;  // expected sector type CD-DA
    } else if (sectorType != 0 && disc != nullptr && count > 0) {
        // Expected Mode 1 or Mode 2: every sector must be of that mode.
        for (std::uint32_t i = 0; i < count && lba + i < disc->leadOut(); ++i) {
            // The loop stops at the lead-out and is skipped without a disc, so out-of-range and
            // no-medium errors still come from ReadSectors. A mode mismatch, though, is reported
            // ahead of a range error.
            const TrackMode mode = disc->ModeAt(lba + i);
            const bool match = sectorType == 2 ? (mode == TrackMode::Mode1_2352 || mode == TrackMode::Mode1_2048)
                                               : mode == TrackMode::Mode2_2352;
            if (!match) return IllegalRequest(kAscIllegalModeForTrack);
        }
    }
    return ReadSectors(config, disc, state, lba, count, delivery, buffer, transferLength);
}

}  // namespace

// An out-of-range type falls back to the model of type 0.
const DriveModel& ModelOf(int type) { return kModels[type >= 0 && type < kDriveTypeCount ? type : 0]; }

ScsiResult StartStopUnit(const std::filesystem::path& drives, char letter, const std::uint8_t* cdb,
                         std::size_t cdbLength) {
    // Only LoEj set with Start clear, that is an eject, does anything; load, start and stop
    // succeed without effect. A failed eject is reported as medium not present, and its error text
    // is discarded.
    if (cdbLength < 6) return IllegalRequest(kAscInvalidOpcode);
    const bool loadEject = (cdb[4] & 0x02) != 0;
    const bool start = (cdb[4] & 0x01) != 0;
    if (!loadEject || start) return {};
    std::string error;
    if (!EjectDisc(drives, letter, &error)) return Check(kSenseNotReady, kAscMediumNotPresent);
    return {};
}

void WriteSenseData(const ScsiResult& result, std::uint8_t* sense) {
    // Fills 16 bytes of `sense`, which must hold at least that many: response code in byte 0, key
    // in byte 2, ASC and ASCQ in bytes 12 and 13.
    std::memset(sense, 0, 16);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = result.senseKey;
    sense[7] = 10;    // additional sense length of the full 18-byte form
    sense[12] = result.asc;
    sense[13] = result.ascq;
}

ScsiResult ExecuteCdb(const DriveConfig& config, const DiscImage* disc, DriveState& state, const std::uint8_t* cdb,
                      std::size_t cdbLength, std::uint8_t* buffer, std::uint32_t transferLength) {
    const DriveModel& model = ModelOf(config.type);
    // An empty block gets opcode 0xFF, which needs 12 bytes and so falls to the invalid-opcode
    // answer.
    const std::uint8_t opcode = cdbLength > 0 ? cdb[0] : 0xFF;
    // Commands of group 0 are 6 bytes long, groups 1 and 2 ten, group 5 and the vendor
    // reads longer: a shorter block cannot be that command.
    const std::size_t needed = opcode < 0x20 ? 6 : opcode < 0x60 ? 10 : opcode == kVendorReadD4 ? 10 : 12;
    if (cdbLength < needed) return IllegalRequest(kAscInvalidOpcode);
    // A case whose model lacks the command breaks to the final line, so that drive type refuses it
    // exactly as it refuses an unknown opcode.
    switch (opcode) {
        case kTestUnitReady:
            // Ready exactly when a disc is loaded.
            return disc ? ScsiResult{} : NoMedium();
        case kInquiry:
            return Inquiry(config, cdb, buffer, transferLength);
        case kReadToc:
            return ReadToc(disc, cdb, buffer, transferLength);
        case kModeSense6:
            if (!model.modeSense) break;
            return ModeSense(disc, state, cdb, buffer, transferLength);
        case kModeSelect6:
            if (!model.modeSelect) break;
            return ModeSelect(state, cdb, buffer, transferLength);
        case kReadCd:
            if (model.read != AudioRead::ReadCd) break;
            return ReadCd(config, disc, state, cdb, buffer, transferLength);
        case kVendorReadD4: {
            if (model.read != AudioRead::VendorD4) break;
            // On a model that also takes MODE SELECT (type 6), D4h reads only after a 2352-byte
            // block length has been chosen.
            if (model.modeSelect && state.blockLength != kRawSectorSize) return IllegalRequest(kAscIllegalModeForTrack);
            // D4h takes its LBA from bytes 2–5 and a 16-bit count from bytes 7–8.
            return ReadSectors(config, disc, state, Be32(cdb + 2), Be16(cdb + 7), Delivery::Raw, buffer, transferLength);
        }
        case kVendorReadD8: {
            if (model.read != AudioRead::VendorD8) break;
            if (cdb[10] != 0) return IllegalRequest(kAscInvalidFieldInCdb);  // no sub-channel data
            // D8h takes a 32-bit count from bytes 6–9.
            return ReadSectors(config, disc, state, Be32(cdb + 2), Be32(cdb + 6), Delivery::Raw, buffer, transferLength);
        }
        case kRead10: {
            if (model.read != AudioRead::Read10) break;
            // With 2352-byte blocks, any sector is delivered raw; otherwise only Mode 1 data at
            // 2048 bytes, and an audio sector is refused.
            const Delivery delivery = state.blockLength == kRawSectorSize ? Delivery::Raw : Delivery::Block2048;
            return ReadSectors(config, disc, state, Be32(cdb + 2), Be16(cdb + 7), delivery, buffer, transferLength);
        }
        default:
            break;
    }
    return IllegalRequest(kAscInvalidOpcode);
}

}  // namespace corvane
