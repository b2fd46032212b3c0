#pragma once
// The program's whole vocabulary towards a drive: INQUIRY, READ TOC, the audio read of
// each drive type and the mode change some types need first, plus the retry rule.
#include <array>
#include <atomic>
#include <cstdint>

#include "cdrom/cdrom_types.h"
#include "cdrom/scsi_command.h"

namespace velmora::cdrom {

// Sets the block length to 2352: header with block descriptor length 8, then density 0,
// 0 blocks, block length 00 09 30.
inline constexpr std::array<std::uint8_t, 12> kModeParameterList{0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                                                                 0x00, 0x00, 0x00, 0x00, 0x09, 0x30};

enum class ModeChange { None, Select, SenseThenSelect };
ModeChange ModeChangeOf(DriveType type);

ScsiCommand InquiryCommand(std::uint8_t* buffer);  // 100 bytes
ScsiCommand ReadTocCommand(std::uint8_t* buffer);  // 804 bytes
ScsiCommand ReadAudioCommand(DriveType type, const ReadRequest& request);
// MODE SELECT(6) of the drive type's mode change, 12 bytes to the drive.
ScsiCommand ModeSelectCommand(DriveType type, std::uint8_t* parameters);
// MODE SENSE(6), 12 bytes from the drive.
ScsiCommand ModeSenseCommand(std::uint8_t* parameters);

// Attempts for one request: the RetryTimes setting, 5 when it is 0 or less.
int RetryAttempts();
// Sends until delivered or `attempts` sends have failed, without pause.
bool DeliverWithRetry(CommandTransport& transport, const ScsiCommand& command, int attempts);

// INQUIRY with the retry rule; on delivery the four text fields are copied into `identity`.
// `clearIdentity` zeroes it first (the pass-through routine does, the driver's does not).
bool Inquiry(CommandTransport& transport, DriveIdentity& identity, bool clearIdentity);
// READ TOC (LBA, format 0) into the 804-byte buffer with the retry rule; `clearBuffer`
// zeroes it first (the pass-through routine does, the driver's does not).
bool ReadToc(CommandTransport& transport, std::uint8_t* buffer, bool clearBuffer);
// One audio read of drive type `type`. A type with a mode change first sends it once while
// `modePrepared` is clear (MODE SENSE's outcome is ignored; a delivered MODE SELECT sets
// the flag); then the read goes with the retry rule.
bool ReadAudio(CommandTransport& transport, DriveType type, const ReadRequest& request,
               std::atomic<bool>& modePrepared);

}  // namespace velmora::cdrom
