#pragma once
// One SCSI command as the program sends it, and the transport that carries it to a drive.
// The transport is chosen when the device is opened: pass-through on the drive's node, or
// the Corvane driver's request record.
#include <array>
#include <cstdint>

namespace velmora::cdrom {

enum class DataDirection { FromDrive, ToDrive };

struct ScsiCommand {
    std::array<std::uint8_t, 16> cdb{};
    std::uint8_t cdbLength = 0;
    DataDirection direction = DataDirection::FromDrive;
    std::uint32_t transferLength = 0;
    std::uint8_t* buffer = nullptr;
};

class CommandTransport {
public:
    virtual ~CommandTransport() = default;
    // Sends the command once. True when it was delivered and the drive ended it with status
    // GOOD; a rejected command counts as not delivered.
    virtual bool Deliver(const ScsiCommand& command) = 0;
};

}  // namespace velmora::cdrom
