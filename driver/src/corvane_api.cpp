// The driver's C interface: request records in, SCSI commands executed on the virtual
// drive the record's drive number names.
#include <cstring>
#include <filesystem>
#include <new>
#include <sys/stat.h>

#pragma GCC visibility push(default)
#include "corvane/corvane.h"
#pragma GCC visibility pop

#include "drive_commands.h"
#include "drive_folder.h"
#include "drive_runtime.h"
#include "media_notices.h"
#include "platform/little_endian.h"

using velmora::platform::GetLE16;
using velmora::platform::GetLE32;
using velmora::platform::GetLE64;

// Per-open state: the drives folder found when the handle was made, used for every request on it.
struct CorvaneHandle {
    std::filesystem::path drives;
};

namespace {

// Byte offsets into the request record: status is written back at 3, the CDB length is at 10, the
// transfer length at 16, the data buffer address at 24, 16 bytes of sense at 32 and the CDB itself
// at 48.
constexpr std::size_t kStatusOffset = 3;
constexpr std::size_t kCdbLengthOffset = 10;
constexpr std::size_t kTransferLengthOffset = 16;
constexpr std::size_t kBufferAddressOffset = 24;
constexpr std::size_t kSenseOffset = 32;
constexpr std::size_t kCdbOffset = 48;
constexpr std::size_t kMaxCdbLength = 16;
constexpr std::uint32_t kDriveCount = 26;

// The driver counts as installed when its drives folder is there and usable.
bool DrivesFolderExists(const std::filesystem::path& drives) {
    std::string unusable;
    return corvane::DrivesFolderUsable(drives, false, &unusable);
}

}  // namespace

extern "C" {

// Returns null, so that the driver counts as not installed, when the default drives folder is
// missing or unusable, or when the handle cannot be allocated.
CorvaneHandle* CorvaneOpen(void) {
    std::filesystem::path drives = corvane::DefaultDrivesFolder();
    if (!DrivesFolderExists(drives)) return nullptr;
    return new (std::nothrow) CorvaneHandle{std::move(drives)};
}

void CorvaneClose(CorvaneHandle* handle) { delete handle; }

int CorvaneDeviceIoControl(CorvaneHandle* handle, uint32_t code, void* in, uint32_t inSize, void* /*out*/,
                           uint32_t outSize, uint32_t* bytesReturned) {
    // Zeroed first so that every early return still reports no bytes.
    if (bytesReturned != nullptr) *bytesReturned = 0;
    if (handle == nullptr || code != CORVANE_IOCTL_EXECUTE || in == nullptr || inSize < CORVANE_REQUEST_SIZE) return 0;
    auto* record = static_cast<std::uint8_t*>(in);
    const std::size_t cdbLength = record[kCdbLengthOffset];
    const std::uint32_t transferLength = GetLE32(record + kTransferLengthOffset);
    const std::uint64_t address = GetLE64(record + kBufferAddressOffset);
    // The record's first two bytes must hold CORVANE_REQUEST_SIZE itself, and the CDB length must
    // be 1 to 16.
    if (GetLE16(record) != CORVANE_REQUEST_SIZE || cdbLength == 0 || cdbLength > kMaxCdbLength) return 0;
    if (transferLength > 0 && address == 0) return 0;
    // outSize picks the drive rather than sizing an output: 0 is A, 3 is D, and 26 or more is
    // refused.
    if (outSize >= kDriveCount) return 0;
    const char letter = static_cast<char>('A' + outSize);

    corvane::DriveRuntime& drive = corvane::RuntimeFor(handle->drives, letter);
    // The drive's mutex is held until the command has finished, so requests to one drive run one
    // at a time.
    std::lock_guard<std::mutex> lock(drive.mutex());
    // A return of 0 here means the request was not delivered, and the record's status and sense
    // are left as they were.
    if (!drive.Refresh()) return 0;
    if (drive.DeliveryFails()) return 0;

    // Zero-filled so that a CDB shorter than 16 bytes reads as zeros past its length.
    std::uint8_t cdb[kMaxCdbLength] = {};
    std::memcpy(cdb, record + kCdbOffset, cdbLength);
    auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
    // START STOP UNIT changes the drive's folder, which only this layer knows.
    const corvane::ScsiResult result =
        cdb[0] == velmora::scsi::kStartStopUnit
            ? corvane::StartStopUnit(handle->drives, letter, cdb, cdbLength)
            : corvane::ExecuteCdb(drive.config(), drive.disc(), drive.state(), cdb, cdbLength, buffer, transferLength);
    record[kStatusOffset] = result.status;
    if (result.status == corvane::kStatusGood) {
        std::memset(record + kSenseOffset, 0, 16);
    } else {
        corvane::WriteSenseData(result, record + kSenseOffset);
    }
    // 1 means the command reached the drive; a SCSI error shows up only in the status and sense
    // bytes.
    return 1;
}

int CorvaneSubscribe(CorvaneMediaCallback callback, void* user) {
    const std::filesystem::path drives = corvane::DefaultDrivesFolder();
    // 0 means no subscription was made.
    if (!DrivesFolderExists(drives)) return 0;
    return corvane::SubscribeMediaNotices(drives, callback, user);
}

void CorvaneUnsubscribe(int subscription) { corvane::UnsubscribeMediaNotices(subscription); }

}  // extern "C"
