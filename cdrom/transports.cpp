/*
 * Carries commands to the drives and explains why they failed. PassThroughTransport sends each
 * command as a pass-through block on its device and, on failure, sorts the outcome into system
 * error, time-out, host error, driver error or drive status. CorvaneTransport sends it in a driver
 * request record naming the drive by its letter's index. Both keep the reason in lastFailure_,
 * parsing sense data with StatusFailure, and DescribeFailure turns any reason into the text the
 * log shows.
 */
#include "cdrom/transports.h"

#include "platform/scsi_codes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora::cdrom {
namespace {

using namespace scsi;

// Sense keys as the log names them.
constexpr const char* kSenseKeyTexts[16] = {
    "No sense",       "Recovered error", "Not ready",       "Medium error",
    "Hardware error", "Illegal request", "Unit attention",  "Data protect",
    "Blank check",    "Vendor-specific sense", "Copy aborted", "Aborted command",
    "Sense key 0x0C", "Volume overflow", "Miscompare",      "Sense key 0x0F",
};

// Text longer than 95 characters is cut by snprintf.
std::string Format(const char* format, auto... args) {
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

CommandFailure StatusFailure(std::uint8_t status, const std::uint8_t* sense, std::size_t senseLength) {
    CommandFailure failure;
    failure.kind = CommandFailure::Kind::Status;
    failure.status = status;
    // Sense is parsed only for CHECK CONDITION with at least 2 sense bytes; otherwise the failure
    // carries the status alone.
    if (status != kStatusCheckCondition || !sense || senseLength < 2) return failure;
    const std::uint8_t response = sense[0] & 0x7F;
    if (response == 0x70 || response == 0x71) {  // fixed format
        // Fixed format: the key is the low nibble of byte 2, and ASC and ASCQ are bytes 12 and 13,
        // each only when the sense is long enough to hold it.
        if (senseLength < 3) return failure;
        failure.hasSense = true;
        failure.senseKey = sense[2] & 0x0F;
        if (senseLength > 12) failure.asc = sense[12];
        if (senseLength > 13) failure.ascq = sense[13];
    } else if (response == 0x72 || response == 0x73) {  // descriptor format
        // Descriptor format keeps key, ASC and ASCQ in bytes 1 to 3; any other response code
        // leaves hasSense false.
        if (senseLength < 4) return failure;
        failure.hasSense = true;
        failure.senseKey = sense[1] & 0x0F;
        failure.asc = sense[2];
        failure.ascq = sense[3];
    }
    return failure;
}

std::string DescribeFailure(const CommandFailure& failure) {
    using Kind = CommandFailure::Kind;
    switch (failure.kind) {
    case Kind::Undelivered:
        return "Request not delivered";
    case Kind::NotOpen:
        return "No drive open";
    case Kind::SystemError:
        // systemError holds an errno value for this kind.
        return std::strerror(failure.systemError);
    case Kind::TimeOut:
        return "Time-out";
    case Kind::HostError:
        return Format("Host adapter error 0x%02X", failure.code);
    case Kind::DriverError:
        return Format("Driver error 0x%02X", failure.code);
    case Kind::Status:
        break;
    }
    // Without sense data, the bare SCSI status chooses the text.
    if (failure.hasSense) {
        // NOT READY with "medium not present" is the common case of an empty drive.
        if (failure.senseKey == kSenseNotReady && failure.asc == kAscMediumNotPresent) return "No medium";
        // The key is masked to 0..15 so it always indexes the 16-entry table; key 5 with ASC 0x24
        // reads "Illegal request (sense 05/24/00)".
        return Format("%s (sense %02X/%02X/%02X)", kSenseKeyTexts[failure.senseKey & 0x0F], failure.senseKey,
                      failure.asc, failure.ascq);
    }
    switch (failure.status) {
    case kStatusCheckCondition:
        return "Check condition";
    case kStatusBusy:
        return "Drive busy";
    case kStatusReservationConflict:
        return "Reservation conflict";
    default:
        return Format("SCSI status 0x%02X", failure.status);
    }
}

bool PassThroughTransport::Deliver(const ScsiCommand& command) {
    platform::PassThroughBlock block =
        platform::BuildPassThroughBlock(command.cdb.data(), command.cdbLength,
                                        command.direction == DataDirection::FromDrive, command.transferLength,
                                        command.buffer);
    platform::PassThroughStatus outcome;
    // On success lastFailure_ keeps whatever failure was stored before.
    if (platform::ExecutePassThrough(device_, block, command.buffer, &outcome)) return true;
    using Kind = CommandFailure::Kind;
    CommandFailure failure;
    // Checks run in order: a system error outranks a time-out, a host status outranks a driver
    // status, and only when all are clear does the drive's own status decide.
    if (outcome.systemError != 0) {
        failure.kind = outcome.systemError == ETIMEDOUT ? Kind::TimeOut : Kind::SystemError;
        failure.systemError = outcome.systemError;
    } else if (outcome.hostStatus == platform::kHostTimeOut ||
               (outcome.driverStatus & 0x0F) == platform::kDriverTimeOut) {
        failure.kind = Kind::TimeOut;
    } else if (outcome.hostStatus != 0) {
        failure.kind = Kind::HostError;
        failure.code = outcome.hostStatus;
    } else if ((outcome.driverStatus & 0x07) != 0) {
        failure.kind = Kind::DriverError;
        failure.code = outcome.driverStatus;
    } else {
        // Status and sense are read back from the block the call filled in, with senseLength
        // bounding how much sense is parsed.
        failure = StatusFailure(block[platform::pass_through::kScsiStatus], &block[platform::pass_through::kSenseArea],
                                outcome.senseLength);
    }
    lastFailure_ = failure;
    return false;
}

bool CorvaneTransport::Deliver(const ScsiCommand& command) {
    platform::CorvaneRequestRecord record =
        platform::BuildCorvaneRequest(command.cdb.data(), command.cdbLength, command.transferLength, command.buffer);
    // A letter outside A..Z names no drive, so nothing is sent and the failure gives no reason.
    if (driveLetter_ < 'A' || driveLetter_ > 'Z') {
        lastFailure_ = CommandFailure{};
        return false;
    }
    // The driver numbers drives from 0 for A, so 'D' is sent as 3.
    if (client_.Execute(handle_, record, static_cast<std::uint32_t>(driveLetter_ - 'A'))) return true;
    // The status byte stays 0 when the driver did not take the request at all.
    using namespace platform::corvane_request;
    const std::uint8_t status = record[kScsiStatus];
    // A non-zero status is parsed with the record's whole fixed-size sense area.
    lastFailure_ = status != 0 ? StatusFailure(status, &record[kSense], kSenseSize) : CommandFailure{};
    return false;
}

}  // namespace velmora::cdrom
