/*
 * Builds every command block the program sends to a drive and runs the requests that carry them.
 * MakeCommand fills a ScsiCommand from a byte list. Inquiry, ReadToc and ReadAudio each build
 * their command and hand it to DeliverWithRetry, with the attempt count RetryAttempts reads from
 * the settings. ReadAudio also reads and sets the caller's modePrepared flag: a mode change is
 * sent only while that flag is clear, so it is sent again only after the flag is cleared.
 */
#include "cdrom/command_sets.h"

#include <cstring>
#include <initializer_list>

#include "app/settings.h"
#include "platform/scsi_codes.h"

namespace velmora::cdrom {
namespace {

constexpr int kDefaultRetryTimes = 5;

// Copies the CDB bytes in order and records their count as the CDB length, so the list must fit
// the 16-byte cdb array; bytes after it stay zero from the value-initialised array.
ScsiCommand MakeCommand(std::initializer_list<std::uint8_t> cdb, DataDirection direction,
                        std::uint32_t transferLength, std::uint8_t* buffer) {
    ScsiCommand command;
    std::size_t i = 0;
    for (std::uint8_t b : cdb) command.cdb[i++] = b;
    command.cdbLength = static_cast<std::uint8_t>(cdb.size());
    command.direction = direction;
    command.transferLength = transferLength;
    command.buffer = buffer;
    return command;
}

// Copies exactly n bytes and writes the terminator at dest[n], so dest must hold n + 1 bytes; the
// text is not trimmed.
void CopyField(char* dest, const std::uint8_t* src, std::size_t n) {
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

// ScsiPhilips, ScsiPanasonic and ScsiToshiba need MODE SELECT before an audio read, and
// ScsiToshiba2 also needs MODE SENSE before that; every other type reads without a mode change.
ModeChange ModeChangeOf(DriveType type) {
    switch (type) {
    case DriveType::ScsiPhilips:
    case DriveType::ScsiPanasonic:
    case DriveType::ScsiToshiba:
        return ModeChange::Select;
    case DriveType::ScsiToshiba2:
        return ModeChange::SenseThenSelect;
    default:
        return ModeChange::None;
    }
}

ScsiCommand InquiryCommand(std::uint8_t* buffer) {
    return MakeCommand({scsi::kInquiry, 0x00, 0x00, 0x00, 0x64, 0x00}, DataDirection::FromDrive, kInquiryBytes, buffer);
}

ScsiCommand ReadTocCommand(std::uint8_t* buffer) {
    return MakeCommand({scsi::kReadToc, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x24, 0x00}, DataDirection::FromDrive,
                       kTocBytes, buffer);
}

// The start LBA is split into three bytes, most significant first (LBA 0x012345 gives 01 23 45),
// and the frame count is cut to one byte, so 256 frames would reach the drive as 0.
ScsiCommand ReadAudioCommand(DriveType type, const ReadRequest& request) {
    const auto l2 = static_cast<std::uint8_t>(request.startLba >> 16);
    const auto l1 = static_cast<std::uint8_t>(request.startLba >> 8);
    const auto l0 = static_cast<std::uint8_t>(request.startLba);
    const auto n = static_cast<std::uint8_t>(request.frameCount);
    const auto from = DataDirection::FromDrive;
    const std::uint32_t length = request.byteCount;
    std::uint8_t* buffer = request.buffer;
    // The six vendor types listed last, and any value outside the enum, fall through to the D8
    // read after the switch, whose frame count sits one byte later than in the 10-byte forms.
    switch (type) {
    case DriveType::Atapi:
        return MakeCommand({scsi::kReadCd, 0x04, 0x00, l2, l1, l0, 0x00, 0x00, n, 0xF0, 0x00, 0x00}, from, length, buffer);
    case DriveType::Atapi2:
        return MakeCommand({scsi::kReadCd, 0x04, 0x00, l2, l1, l0, 0x00, 0x00, n, 0x10, 0x00, 0x00}, from, length, buffer);
    case DriveType::ScsiNec:
    case DriveType::ScsiPanasonic:
        return MakeCommand({scsi::kVendorReadD4, 0x00, 0x00, l2, l1, l0, 0x00, 0x00, n, 0x00}, from, length, buffer);
    case DriveType::ScsiPhilips:
    case DriveType::ScsiToshiba:
    case DriveType::ScsiToshiba2:
        return MakeCommand({scsi::kRead10, 0x00, 0x00, l2, l1, l0, 0x00, 0x00, n, 0x00}, from, length, buffer);
    case DriveType::ScsiSony:
    case DriveType::ScsiPioneer:
    case DriveType::ScsiPlextor:
    case DriveType::ScsiRicoh:
    case DriveType::ScsiYamaha:
    case DriveType::ScsiNakamichi:
        break;
    }
    return MakeCommand({scsi::kVendorReadD8, 0x00, 0x00, l2, l1, l0, 0x00, 0x00, 0x00, n, 0x00, 0x00}, from, length, buffer);
}

ScsiCommand ModeSelectCommand(DriveType type, std::uint8_t* parameters) {
    // The second type of that maker takes MODE SELECT without the page-format bit.
    const std::uint8_t pageFormat = type == DriveType::ScsiToshiba2 ? 0x00 : 0x10;
    // The transfer length is the size of kModeParameterList, the 12 bytes the caller's parameter
    // buffer must hold.
    return MakeCommand({scsi::kModeSelect6, pageFormat, 0x00, 0x00, 0x0C, 0x00}, DataDirection::ToDrive,
                       static_cast<std::uint32_t>(kModeParameterList.size()), parameters);
}

ScsiCommand ModeSenseCommand(std::uint8_t* parameters) {
    return MakeCommand({scsi::kModeSense6, 0x00, 0x00, 0x00, 0x0C, 0x00}, DataDirection::FromDrive,
                       static_cast<std::uint32_t>(kModeParameterList.size()), parameters);
}

// The setting is read on every call, so a change applies to the next request.
int RetryAttempts() {
    const int stored = Settings().RetryTimes;
    return stored <= 0 ? kDefaultRetryTimes : stored;
}

// A count of 0 or less sends nothing and returns false.
bool DeliverWithRetry(CommandTransport& transport, const ScsiCommand& command, int attempts) {
    for (; attempts > 0; --attempts)
        if (transport.Deliver(command)) return true;
    return false;
}

bool Inquiry(CommandTransport& transport, DriveIdentity& identity, bool clearIdentity) {
    std::uint8_t data[kInquiryBytes] = {};
    // Without clearIdentity, a failed INQUIRY leaves the previous identity untouched.
    if (clearIdentity) identity = DriveIdentity{};
    if (!DeliverWithRetry(transport, InquiryCommand(data), RetryAttempts())) return false;
    // Offsets follow the INQUIRY layout: vendor 8 bytes at 8, product 16 at 16, revision 4 at 32,
    // vendor-specific 20 at 36; each field array has one spare byte for the terminator.
    CopyField(identity.vendor, data + 8, 8);
    CopyField(identity.product, data + 16, 16);
    CopyField(identity.revision, data + 32, 4);
    CopyField(identity.vendorSpecific, data + 36, 20);
    return true;
}

bool ReadToc(CommandTransport& transport, std::uint8_t* buffer, bool clearBuffer) {
    // With clearBuffer false the buffer goes to the drive as it is, previous contents included.
    if (clearBuffer) std::memset(buffer, 0, kTocBytes);
    return DeliverWithRetry(transport, ReadTocCommand(buffer), RetryAttempts());
}

bool ReadAudio(CommandTransport& transport, DriveType type, const ReadRequest& request,
               std::atomic<bool>& modePrepared) {
    const ModeChange change = ModeChangeOf(type);
    // The mode change is tried once per read while the flag is clear, without the retry rule; if
    // MODE SELECT is not delivered the flag stays clear, the next read tries again, and the read
    // itself still goes ahead.
    if (change != ModeChange::None && !modePrepared.load()) {
        // A fresh copy each time, because MODE SENSE writes into the same buffer that MODE SELECT
        // then sends.
        std::array<std::uint8_t, 12> parameters = kModeParameterList;
        if (change == ModeChange::SenseThenSelect) transport.Deliver(ModeSenseCommand(parameters.data()));
        if (transport.Deliver(ModeSelectCommand(type, parameters.data()))) modePrepared.store(true);
    }
    return DeliverWithRetry(transport, ReadAudioCommand(type, request), RetryAttempts());
}

}  // namespace velmora::cdrom
