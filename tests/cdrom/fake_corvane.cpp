/*
 * Stands in for the driver's entry points so that tests can feed the program's requests to a
 * script. The constructor makes the object current, and the free functions Api() hands out reach
 * it through one global: requests are recorded in calls, answered by respond or by default with
 * status GOOD, and the media callback is kept for the test to fire. Open and close calls are
 * counted, and unsubscribing clears the callback. Only one fake can be current at a time, and
 * destroying it leaves none.
 */
#include "tests/cdrom/fake_corvane.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace velmora::test {
namespace {

FakeCorvane* g_current = nullptr;
// Open returns this one fixed value, and the ioctl only accepts requests made with it.
CorvaneHandle* const kHandle = reinterpret_cast<CorvaneHandle*>(0x1234);

CorvaneHandle* FakeOpen() {
    if (!g_current || !g_current->openSucceeds) return nullptr;
    ++g_current->opened;
    return kHandle;
}

void FakeClose(CorvaneHandle*) {
    if (g_current) ++g_current->closed;
}

int FakeIoctl(CorvaneHandle* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
              std::uint32_t outSize, std::uint32_t*) {
    // A request with no current fake, another handle or a record other than 64 bytes is reported
    // as not delivered, and it is not recorded.
    if (!g_current || handle != kHandle || inSize != 64) return 0;
    auto* record = static_cast<std::uint8_t*>(in);
    FakeCorvaneCall call;
    call.code = code;
    call.inSize = inSize;
    call.outSize = outSize;
    call.out = out;
    std::memcpy(call.record.data(), record, 64);
    g_current->calls.push_back(call);
    // The data buffer's address is carried in record bytes 24 to 31, stored little-endian.
    auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(platform::GetLE64(record + 24)));
    if (!g_current->respond) {
        record[3] = 0;
        return 1;
    }
    return g_current->respond(call, record, buffer) ? 1 : 0;
}

int FakeSubscribe(CorvaneMediaCallback callback, void* user) {
    g_current->callback = callback;
    g_current->callbackUser = user;
    // Subscribing always returns id 7, and only an unsubscribe with that id counts and clears the
    // callback.
    return 7;
}

void FakeUnsubscribe(int id) {
    if (id == 7) {
        ++g_current->unsubscribed;
        g_current->callback = nullptr;
    }
}

}  // namespace

FakeCorvane::FakeCorvane() { g_current = this; }
FakeCorvane::~FakeCorvane() { g_current = nullptr; }

platform::CorvaneApi FakeCorvane::Api() const {
    platform::CorvaneApi api;
    api.open = FakeOpen;
    api.close = FakeClose;
    api.deviceIoControl = FakeIoctl;
    api.subscribe = FakeSubscribe;
    api.unsubscribe = FakeUnsubscribe;
    return api;
}

std::vector<std::uint8_t> FakeCorvane::Opcodes() const {
    std::vector<std::uint8_t> ops;
    for (const auto& c : calls) ops.push_back(c.record[48]);
    return ops;
}

std::array<std::uint8_t, 100> InquiryAnswer(const char* vendor, const char* product, const char* revision) {
    std::array<std::uint8_t, 100> data{};
    data[0] = 0x05;  // CD-ROM device
    auto put = [&](std::size_t at, const char* text, std::size_t width) {
        // Each field is filled with spaces first, and the text is cut to the width, so "ACME"
        // becomes "ACME    ".
        std::memset(&data[at], ' ', width);
        std::memcpy(&data[at], text, std::min(width, std::strlen(text)));
    };
    put(8, vendor, 8);
    put(16, product, 16);
    put(32, revision, 4);
    return data;
}

}  // namespace velmora::test
