#include "cdrom/transports.h"

namespace velmora::cdrom {

bool PassThroughTransport::Deliver(const ScsiCommand& command) {
    platform::PassThroughBlock block =
        platform::BuildPassThroughBlock(command.cdb.data(), command.cdbLength,
                                        command.direction == DataDirection::FromDrive, command.transferLength,
                                        command.buffer);
    return platform::ExecutePassThrough(device_, block, command.buffer);
}

bool CorvaneTransport::Deliver(const ScsiCommand& command) {
    platform::CorvaneRequestRecord record =
        platform::BuildCorvaneRequest(command.cdb.data(), command.cdbLength, command.transferLength, command.buffer);
    const char letter = driveLetter_.load();
    if (letter < 'A' || letter > 'Z') return false;
    return client_.Execute(handle_, record, static_cast<std::uint32_t>(letter - 'A'));
}

}  // namespace velmora::cdrom
