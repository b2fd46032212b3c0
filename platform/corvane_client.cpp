/*
 * Loads the Corvane driver library at run time, resolves its five entry points into a CorvaneApi,
 * and wraps them. BuildCorvaneRequest lays out the 64-byte request record. Open hands out a
 * move-only Handle that closes itself through the client that opened it, and Execute sends a
 * record and reports the drive's SCSI status. A client whose library or core symbols are missing
 * is still returned but is not Loaded, so Open yields a closed Handle and Execute returns false.
 */
#include "platform/corvane_client.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/dynamic_library.h"
#include "platform/little_endian.h"
#include "platform/scsi_codes.h"

namespace velmora::platform {
namespace {

constexpr const char* kLibraryName = "libcorvane.so";
using scsi::kStatusGood;

template <typename F>
F Symbol(const DynamicLibrary& lib, const char* name) {
    return reinterpret_cast<F>(lib.Symbol(name));
}

}  // namespace

CorvaneRequestRecord BuildCorvaneRequest(const std::uint8_t* cdb, std::uint8_t cdbLength,
                                         std::uint32_t transferLength, const void* buffer) {
    using namespace corvane_request;
    CorvaneRequestRecord record{};
    // A longer length is clamped to 16, the size of the CDB area at offset 48, so the copy below
    // cannot run past the record.
    if (cdbLength > 16) cdbLength = 16;
    PutLE16(&record[kLength], static_cast<std::uint16_t>(kCorvaneRequestSize));
    record[2] = 0;
    record[kCdbLength] = cdbLength;
    record[kMarker] = 14;
    PutLE32(&record[kHeaderLength], 64);
    PutLE32(&record[kTransferLength], transferLength);
    // This 64-bit write fills both the low and the high buffer fields, offsets 24 to 31.
    PutLE64(&record[kBufferLow], static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer)));
    if (cdb && cdbLength) std::memcpy(&record[kCdb], cdb, cdbLength);
    return record;
}

CorvaneClient::CorvaneClient(const CorvaneApi& api) : api_(api) {}

CorvaneClient::~CorvaneClient() = default;

std::unique_ptr<CorvaneClient> CorvaneClient::Load() {
    std::unique_ptr<CorvaneClient> client(new CorvaneClient());
    // The program's own folder first, so the driver built beside the program wins.
    DynamicLibrary& lib = client->library_;
    // Without the library the client is still returned, with every entry point null.
    if (!lib.Open(kLibraryName)) return client;
    CorvaneApi& api = client->api_;
    api.open = Symbol<decltype(api.open)>(lib, "CorvaneOpen");
    api.close = Symbol<decltype(api.close)>(lib, "CorvaneClose");
    api.deviceIoControl = Symbol<decltype(api.deviceIoControl)>(lib, "CorvaneDeviceIoControl");
    api.subscribe = Symbol<decltype(api.subscribe)>(lib, "CorvaneSubscribe");
    api.unsubscribe = Symbol<decltype(api.unsubscribe)>(lib, "CorvaneUnsubscribe");
    return client;
}

CorvaneClient& CorvaneClient::Shared() {
    // Never destroyed: the library stays mapped until the process ends.
    static CorvaneClient* shared = Load().release();
    return *shared;
}

CorvaneClient::Handle::Handle(Handle&& other) noexcept
    : client_(other.client_), handle_(std::exchange(other.handle_, nullptr)) {}

CorvaneClient::Handle& CorvaneClient::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        // Closes this object's own driver handle before taking over the other one. The other is
        // left null, so its destructor closes nothing.
        Reset();
        client_ = other.client_;
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void CorvaneClient::Handle::Reset() {
    // The handle is closed through the client that opened it. A default Handle has no client and
    // is only cleared.
    if (handle_ && client_ && client_->api_.close) client_->api_.close(handle_);
    handle_ = nullptr;
}

CorvaneClient::Handle CorvaneClient::Open() const {
    if (!Loaded()) return {};
    return Handle(this, api_.open());
}

bool CorvaneClient::Execute(const Handle& handle, CorvaneRequestRecord& record, std::uint32_t driveNumber) const {
    if (!Loaded() || !handle.IsOpen()) return false;
    std::uint32_t returned = 0;
    const int delivered = api_.deviceIoControl(handle.get(), CORVANE_IOCTL_EXECUTE, record.data(),
                                               static_cast<std::uint32_t>(record.size()), nullptr, driveNumber,
                                               &returned);
    // The status byte is read back from the record the driver filled in. A delivered command with
    // any other status still counts as a failure.
    return delivered != 0 && record[corvane_request::kScsiStatus] == kStatusGood;
}

int CorvaneClient::Subscribe(CorvaneMediaCallback callback, void* user) const {
    return api_.subscribe ? api_.subscribe(callback, user) : 0;
}

void CorvaneClient::Unsubscribe(int subscription) const {
    // Non-positive ids are ignored, so the 0 that Subscribe returns without a driver entry point
    // can be passed back harmlessly.
    if (api_.unsubscribe && subscription > 0) api_.unsubscribe(subscription);
}

}  // namespace velmora::platform
