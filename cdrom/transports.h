#pragma once
// The two transports: SCSI pass-through on a drive's own device node, and the Corvane
// driver's request record on the one driver handle, naming the drive by number.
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
    // Requests go through `handle`, which the caller keeps open for the transport's life
    // (one driver handle serves every virtual drive), to drive number `driveLetter` - 'A'.
    CorvaneTransport(const platform::CorvaneClient& client, const platform::CorvaneClient::Handle& handle,
                     char driveLetter)
        : client_(client), handle_(handle), driveLetter_(driveLetter) {}
    bool Deliver(const ScsiCommand& command) override;

private:
    const platform::CorvaneClient& client_;
    const platform::CorvaneClient::Handle& handle_;
    const char driveLetter_;
};

}  // namespace velmora::cdrom
