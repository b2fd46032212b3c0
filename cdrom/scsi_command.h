#pragma once
// One SCSI command as the program sends it, and the transport that carries it to a drive.
// The transport is chosen when the device is opened: pass-through on the drive's node, or
// the Corvane driver's request record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::cdrom {

enum class DataDirection { FromDrive, ToDrive };

struct ScsiCommand {
    std::array<std::uint8_t, 16> cdb{};
    std::uint8_t cdbLength = 0;
    DataDirection direction = DataDirection::FromDrive;
    std::uint32_t transferLength = 0;
    std::uint8_t* buffer = nullptr;
};

// Why a command was not delivered, as far as the transport could tell.
struct CommandFailure {
    enum class Kind {
        Undelivered,  // the transport gave no reason (driver call refused, no device)
        NotOpen,      // no drive open
        SystemError,  // the pass-through call failed: `systemError` holds its errno
        TimeOut,      // the drive did not end the command in time
        HostError,    // host adapter status `code`
        DriverError,  // SCSI generic driver status `code`
        Status,       // the drive ended it with SCSI status `status` (sense below)
    };
    Kind kind = Kind::Undelivered;
    int systemError = 0;
    unsigned code = 0;
    std::uint8_t status = 0;
    bool hasSense = false;
    std::uint8_t senseKey = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

// A failure from the SCSI status and the sense data the drive returned (fixed or
// descriptor format; `senseLength` bytes of `sense` are valid).
CommandFailure StatusFailure(std::uint8_t status, const std::uint8_t* sense, std::size_t senseLength);
// The log text of a failure, for example "Medium error (sense 03/11/00)" or "No medium".
std::string DescribeFailure(const CommandFailure& failure);

class CommandTransport {
public:
    virtual ~CommandTransport() = default;
    // Sends the command once. True when it was delivered and the drive ended it with status
    // GOOD; a rejected command counts as not delivered.
    virtual bool Deliver(const ScsiCommand& command) = 0;
    // The reason of the last Deliver that returned false.
    const CommandFailure& LastFailure() const { return lastFailure_; }

protected:
    CommandFailure lastFailure_;
};

}  // namespace velmora::cdrom
