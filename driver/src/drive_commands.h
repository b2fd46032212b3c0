#pragma once
// What a virtual drive does with a command descriptor block: the commands a real drive
// of its command set answers, with the status and sense data such a drive returns.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/scsi_codes.h"
#include "drive_folder.h"

namespace corvane {

class DiscImage;

// How a drive of each command set reads audio.
enum class AudioRead {
    ReadCd,    // READ CD (BEh), byte 9 F0h or 10h
    VendorD4,  // D4h
    VendorD8,  // D8h
    Read10,    // READ(10) (28h) after MODE SELECT set 2352-byte blocks
};

struct DriveModel {
    AudioRead read;
    bool modeSelect;  // answers MODE SELECT(6); its audio read needs a 2352-byte block length
    bool modeSense;   // answers MODE SENSE(6)
};

const DriveModel& ModelOf(int type);

// What the drive remembers between commands.
struct DriveState {
    std::uint32_t blockLength = 2048;  // set by MODE SELECT
    bool blockLengthSelected = false;
    std::chrono::steady_clock::time_point nextRead{};  // read pacing at a set speed
};

using velmora::scsi::kStatusCheckCondition;
using velmora::scsi::kStatusGood;

struct ScsiResult {
    std::uint8_t status = kStatusGood;
    std::uint8_t senseKey = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

using velmora::scsi::kSenseIllegalRequest;
using velmora::scsi::kSenseMediumError;
using velmora::scsi::kSenseNotReady;

// Executes one command. `buffer` holds `transferLength` bytes; nothing beyond them is
// touched, and a command that ends in CHECK CONDITION leaves the buffer as it was,
// except when reading the image files themselves fails part-way.
ScsiResult ExecuteCdb(const DriveConfig& config, const DiscImage* disc, DriveState& state, const std::uint8_t* cdb,
                      std::size_t cdbLength, std::uint8_t* buffer, std::uint32_t transferLength);

// START STOP UNIT: load/eject with start clear takes the disc out as `corvane-drive eject`
// does (the drive's folder changes, so a removal notice follows); every other combination
// (spin up, spin down, close the tray) is accepted and changes nothing.
ScsiResult StartStopUnit(const std::filesystem::path& drives, char letter, const std::uint8_t* cdb,
                         std::size_t cdbLength);

// Fills fixed-format sense data of `result`: the first 16 of its 18 bytes, all that the
// request record has room for.
void WriteSenseData(const ScsiResult& result, std::uint8_t* sense);

}  // namespace corvane
