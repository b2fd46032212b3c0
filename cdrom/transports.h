#pragma once
// The two transports: SCSI pass-through on a drive's own device node, and the Corvane
// driver's request record on the one driver handle, naming the drive by number.
#include <atomic>

#include "cdrom/scsi_command.h"
#include "platform/corvane_client.h"
#include "platform/scsi_transport.h"

namespace velmora::cdrom {

class PassThroughTransport : public CommandTransport {
public:
    explicit PassThroughTransport(platform::ScsiDevice device) : device_(std::move(device)) {}
    bool Deliver(const ScsiCommand& command) override;
    bool IsOpen() const { return device_.IsOpen(); }

private:
    platform::ScsiDevice device_;
};

class CorvaneTransport : public CommandTransport {
public:
    // `driveLetter` is read at every request: the drive number is its letter minus 'A'.
    CorvaneTransport(const platform::CorvaneClient& client, platform::CorvaneClient::Handle handle,
                     const std::atomic<char>& driveLetter)
        : client_(client), handle_(std::move(handle)), driveLetter_(driveLetter) {}
    bool Deliver(const ScsiCommand& command) override;
    bool IsOpen() const { return handle_.IsOpen(); }

private:
    const platform::CorvaneClient& client_;
    platform::CorvaneClient::Handle handle_;
    const std::atomic<char>& driveLetter_;
};

}  // namespace velmora::cdrom
