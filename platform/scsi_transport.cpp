/*
 * Turns one SCSI command into the 80-byte pass-through block and then runs that block through the
 * SCSI generic SG_IO ioctl on a device node held by ScsiDevice. The CDB, direction, transfer
 * length and time-out are read back out of the block into an sg_io_hdr. The drive's status and
 * sense data are written back into the block, and the host and driver results go into
 * PassThroughStatus. The open and ioctl calls go through atomic function pointers that tests can
 * swap.
 */
#include "platform/scsi_transport.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#include "platform/little_endian.h"
#include "platform/scsi_codes.h"

namespace velmora::platform {
namespace {

int SystemIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
int SystemOpen(const char* path, int flags) { return ::open(path, flags); }

// These are loaded on every open and ioctl, so a swap applies to the next call.
std::atomic<ScsiIoctlFunction> g_ioctl{SystemIoctl};
std::atomic<DeviceOpenFunction> g_open{SystemOpen};

using scsi::kStatusGood;

}  // namespace

ScsiIoctlFunction SetScsiIoctlFunction(ScsiIoctlFunction function) {
    // Returning nullptr when the system call was in place lets a test pass the returned value back
    // to restore it.
    ScsiIoctlFunction previous = g_ioctl.exchange(function ? function : SystemIoctl);
    return previous == SystemIoctl ? nullptr : previous;
}

DeviceOpenFunction SetDeviceOpenFunction(DeviceOpenFunction function) {
    DeviceOpenFunction previous = g_open.exchange(function ? function : SystemOpen);
    return previous == SystemOpen ? nullptr : previous;
}

PassThroughBlock BuildPassThroughBlock(const std::uint8_t* cdb, std::uint8_t cdbLength, bool dataIn,
                                       std::uint32_t transferLength, const void* buffer) {
    using namespace pass_through;
    PassThroughBlock block{};
    // The CDB field is 16 bytes (offset 28 plus 16 gives the 44-byte record).
    if (cdbLength > 16) cdbLength = 16;
    PutLE16(&block[kLength], kRecordLength);
    block[kCdbLength] = cdbLength;
    block[kSenseInfoLength] = 0;
    block[kDataIn] = dataIn ? 1 : 0;
    PutLE32(&block[kDataTransferLength], transferLength);
    PutLE32(&block[kTimeOutValue], kTimeOutSeconds);
    PutLE32(&block[kDataBuffer], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer)));
    PutLE32(&block[kSenseInfoOffset], static_cast<std::uint32_t>(kSenseArea));
    if (cdb && cdbLength) std::memcpy(&block[kCdb], cdb, cdbLength);
    return block;
}

ScsiDevice::~ScsiDevice() {
    if (fd_ >= 0) ::close(fd_);
}

// The moved-from object is left at -1, so its destructor closes nothing.
ScsiDevice::ScsiDevice(ScsiDevice&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ScsiDevice& ScsiDevice::operator=(ScsiDevice&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ScsiDevice ScsiDevice::Open(const std::string& path, bool readWrite) {
    // Non-blocking, so a drive without a disc still opens.
    const int flags = (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    // A failed open yields -1, which gives an object that is not open.
    return ScsiDevice(g_open.load()(path.c_str(), flags));
}

bool ExecutePassThrough(const ScsiDevice& device, PassThroughBlock& block, void* buffer, PassThroughStatus* status) {
    using namespace pass_through;
    PassThroughStatus local;
    // With no `status` pointer the outcome goes to a local variable, so the code below needs no
    // null checks.
    PassThroughStatus& outcome = status ? *status : local;
    // Resets the outcome so no field from an earlier call survives.
    outcome = PassThroughStatus{};
    if (!device.IsOpen()) {
        outcome.systemError = EBADF;
        return false;
    }
    const std::uint32_t length = GetLE32(&block[kDataTransferLength]);

    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    // Clamped again because the block may have been edited after it was built.
    hdr.cmd_len = block[kCdbLength] > 16 ? 16 : block[kCdbLength];
    hdr.cmdp = &block[kCdb];
    hdr.dxfer_len = length;
    hdr.dxferp = buffer;
    // With no data phase (TEST UNIT READY, or a null buffer) SG_IO is told nothing moves.
    if (length == 0 || !buffer)
        hdr.dxfer_direction = SG_DXFER_NONE;
    else
        hdr.dxfer_direction = block[kDataIn] ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    // The default 5 seconds becomes 5000 ms.
    hdr.timeout = GetLE32(&block[kTimeOutValue]) * 1000u;  // milliseconds
    hdr.sbp = &block[kSenseArea];
    hdr.mx_sb_len = static_cast<unsigned char>(kSenseAreaSize);

    // Cleared first, so a failure that leaves errno at 0 is reported as EIO.
    errno = 0;
    const int rc = g_ioctl.load()(device.fd(), SG_IO, &hdr);
    // Written even when the ioctl fails, so a reused block never keeps an old status.
    block[kScsiStatus] = hdr.status;
    if (rc != 0) {
        outcome.systemError = errno ? errno : EIO;
        return false;
    }
    outcome.hostStatus = hdr.host_status;
    outcome.driverStatus = hdr.driver_status;
    // Clamped to the 32-byte sense area.
    outcome.senseLength = hdr.sb_len_wr > kSenseAreaSize ? kSenseAreaSize : hdr.sb_len_wr;
    // A transport or driver error means the command never completed on the drive.
    if (hdr.host_status != 0) return false;
    // Low bits: DRIVER_BUSY .. DRIVER_HARD; bit 3 (DRIVER_SENSE) only says sense data came back.
    if ((hdr.driver_status & 0x07) != 0) return false;
    // CHECK CONDITION (0x02) returns false here, with its sense data already in the block.
    return hdr.status == kStatusGood;
}

}  // namespace velmora::platform
