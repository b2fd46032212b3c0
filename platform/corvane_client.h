#pragma once
// The Corvane driver, seen from the program: the 64-byte request record and the driver's
// calls, reached through libcorvane.so loaded at run time (first from the executable's
// own folder, then from the library path).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/dynamic_library.h"

#include "driver/include/corvane/corvane.h"

namespace velmora::platform {

inline constexpr std::size_t kCorvaneRequestSize = 64;
using CorvaneRequestRecord = std::array<std::uint8_t, kCorvaneRequestSize>;

// Offsets inside the record.
namespace corvane_request {
inline constexpr std::size_t kLength = 0;          // 2 bytes: 64
inline constexpr std::size_t kScsiStatus = 3;      // written by the driver
inline constexpr std::size_t kCdbLength = 10;
inline constexpr std::size_t kMarker = 11;         // 14
inline constexpr std::size_t kHeaderLength = 12;   // 4 bytes: 64
inline constexpr std::size_t kTransferLength = 16;  // 4 bytes
inline constexpr std::size_t kBufferLow = 24;      // 4 bytes
inline constexpr std::size_t kBufferHigh = 28;     // 4 bytes
inline constexpr std::size_t kSense = 32;          // written by the driver on CHECK CONDITION
inline constexpr std::size_t kSenseSize = 16;
inline constexpr std::size_t kCdb = 48;            // 16 bytes
}  // namespace corvane_request

// Builds the record for one command; `cdbLength` is at most 16.
CorvaneRequestRecord BuildCorvaneRequest(const std::uint8_t* cdb, std::uint8_t cdbLength,
                                         std::uint32_t transferLength, const void* buffer);

// The driver's entry points.
struct CorvaneApi {
    CorvaneHandle* (*open)() = nullptr;
    void (*close)(CorvaneHandle*) = nullptr;
    int (*deviceIoControl)(CorvaneHandle*, std::uint32_t, void*, std::uint32_t, void*, std::uint32_t,
                           std::uint32_t*) = nullptr;
    int (*subscribe)(CorvaneMediaCallback, void*) = nullptr;
    void (*unsubscribe)(int) = nullptr;
};

class CorvaneClient {
public:
    // Loads libcorvane.so; a client without entry points when the library is missing.
    static std::unique_ptr<CorvaneClient> Load();
    // The process's client, loaded on first use and kept for the whole run (the driver's
    // notice threads may call into it until the very end).
    static CorvaneClient& Shared();
    // A client over given entry points (tests, or a driver linked in).
    explicit CorvaneClient(const CorvaneApi& api);
    ~CorvaneClient();
    CorvaneClient(const CorvaneClient&) = delete;
    CorvaneClient& operator=(const CorvaneClient&) = delete;

    bool Loaded() const { return api_.open && api_.close && api_.deviceIoControl; }
    const CorvaneApi& api() const { return api_; }

    // The driver handle ("\\.\Corvane"), closed when the object goes.
    class Handle {
    public:
        Handle() = default;
        Handle(const CorvaneClient* client, CorvaneHandle* handle) : client_(client), handle_(handle) {}
        ~Handle() { Reset(); }
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        bool IsOpen() const { return handle_ != nullptr; }
        CorvaneHandle* get() const { return handle_; }
        void Reset();

    private:
        const CorvaneClient* client_ = nullptr;
        CorvaneHandle* handle_ = nullptr;
    };

    // Opens the driver; not open when it is not installed or not loaded.
    Handle Open() const;
    // Sends the record to drive number `driveNumber` (letter minus 'A') with control code 1,
    // no output buffer and the drive number in the output-size argument. True only when the
    // driver delivered it and the drive ended the command with status GOOD.
    bool Execute(const Handle& handle, CorvaneRequestRecord& record, std::uint32_t driveNumber) const;

    // Media notices; 0 when the driver offers none.
    int Subscribe(CorvaneMediaCallback callback, void* user) const;
    void Unsubscribe(int subscription) const;

private:
    CorvaneClient() = default;
    CorvaneApi api_{};
    DynamicLibrary library_;  // released with the client
};

}  // namespace velmora::platform
