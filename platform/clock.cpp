/*
 * Wraps the C clock calls used for log stamps and for elapsed-time ticks.
 */
#include "platform/clock.h"

#include <ctime>

namespace velmora::platform {

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::uint32_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeping only the low 32 bits makes the value wrap about every 49.7 days. Unsigned
    // differences of two ticks stay correct across a wrap.
    return static_cast<std::uint32_t>(ms);
}

}  // namespace velmora::platform
