#pragma once
#include <cstdint>
#include <string>

namespace velmora::platform {

// Local time as "%Y-%m-%d %H:%M:%S", the stamp that starts every log line.
std::string LocalTimeText();
// Milliseconds from a monotonic clock (wraps like a 32-bit tick count).
std::uint32_t TickCount();

}  // namespace velmora::platform
