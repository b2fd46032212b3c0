#pragma once
// SCSI pass-through to a drive's device node (Linux SCSI generic, SG_IO).
//
// A command travels as the 80-byte pass-through block: the 44-byte pass-through record
// (length, status, CDB length, sense length, direction, transfer length, time-out, buffer
// address, sense offset, CDB), 4 zero bytes and a 32-byte sense area. The block is built
// byte for byte, then mapped onto an sg_io_hdr with the same CDB, direction, transfer
// length and time-out. The ioctl and the device open are replaceable, so tests can watch
// the requests without a drive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::platform {

inline constexpr std::size_t kPassThroughBlockSize = 80;
using PassThroughBlock = std::array<std::uint8_t, kPassThroughBlockSize>;

// Offsets inside the block.
namespace pass_through {
inline constexpr std::size_t kLength = 0;              // 2 bytes: 44
inline constexpr std::size_t kScsiStatus = 2;          // written back after the call
inline constexpr std::size_t kCdbLength = 6;
inline constexpr std::size_t kSenseInfoLength = 7;
inline constexpr std::size_t kDataIn = 8;              // 1 from the drive, 0 to the drive
inline constexpr std::size_t kDataTransferLength = 12;  // 4 bytes
inline constexpr std::size_t kTimeOutValue = 16;       // 4 bytes, seconds
inline constexpr std::size_t kDataBuffer = 20;         // 4 bytes: low half of the address
inline constexpr std::size_t kSenseInfoOffset = 24;    // 4 bytes: 48
inline constexpr std::size_t kCdb = 28;                // 16 bytes
inline constexpr std::size_t kSenseArea = 48;          // 32 bytes
inline constexpr std::size_t kSenseAreaSize = 32;
inline constexpr std::uint16_t kRecordLength = 44;
inline constexpr std::uint32_t kTimeOutSeconds = 5;
}  // namespace pass_through

// Builds the block for one command. `cdbLength` is at most 16. The record has room for a
// 32-bit address only: it keeps the low half of `buffer`; the real pointer travels to
// ExecutePassThrough beside the block.
PassThroughBlock BuildPassThroughBlock(const std::uint8_t* cdb, std::uint8_t cdbLength, bool dataIn,
                                       std::uint32_t transferLength, const void* buffer);

// An open device node; closed when the object goes.
class ScsiDevice {
public:
    ScsiDevice() = default;
    ~ScsiDevice();
    ScsiDevice(ScsiDevice&& other) noexcept;
    ScsiDevice& operator=(ScsiDevice&& other) noexcept;
    ScsiDevice(const ScsiDevice&) = delete;
    ScsiDevice& operator=(const ScsiDevice&) = delete;

    // Opens `path` for reading and writing, or for reading only; an object that is not
    // open when that fails.
    static ScsiDevice Open(const std::string& path, bool readWrite);
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    explicit ScsiDevice(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// What the SCSI generic layer reported beside the SCSI status.
struct PassThroughStatus {
    int systemError = 0;        // errno of a failed SG_IO call, else 0
    unsigned hostStatus = 0;    // host adapter status (DID_...)
    unsigned driverStatus = 0;  // driver status (DRIVER_... and the suggestion bits)
    unsigned senseLength = 0;   // bytes of sense data written into the sense area
};
// Host and driver status values that mean the command timed out.
inline constexpr unsigned kHostTimeOut = 0x03;    // DID_TIME_OUT
inline constexpr unsigned kDriverTimeOut = 0x06;  // DRIVER_TIMEOUT

// Sends the block's command through SG_IO with `buffer` as the data buffer. True only when
// the request reached the drive and the drive ended it with status GOOD; a command the drive
// rejected (CHECK CONDITION, BUSY, ...) or a transport error counts as not delivered.
// Afterwards byte 2 of the block holds the SCSI status and the sense area whatever sense
// data the drive returned; `status`, when given, receives the rest of the outcome.
bool ExecutePassThrough(const ScsiDevice& device, PassThroughBlock& block, void* buffer,
                        PassThroughStatus* status = nullptr);

// Test seams. Each setter returns the previous function; nullptr restores the system call.
using ScsiIoctlFunction = int (*)(int fd, unsigned long request, void* arg);
ScsiIoctlFunction SetScsiIoctlFunction(ScsiIoctlFunction function);
using DeviceOpenFunction = int (*)(const char* path, int flags);
DeviceOpenFunction SetDeviceOpenFunction(DeviceOpenFunction function);

}  // namespace velmora::platform
