/*
 * Reads and writes fixed-width unsigned integers byte by byte, so the results do not depend on the
 * host's byte order or alignment. The 64-bit forms are built from two 32-bit halves with the low
 * half first. GetBE32 and PutBE32 handle the one big-endian width.
 */
#pragma once
// Explicit little-endian access to byte buffers: records on disk and on the wire are
// written and read field by field, never by casting structs over buffers.
#include <cstddef>
#include <cstdint>

namespace velmora::platform {

inline std::uint16_t GetLE16(const std::uint8_t* p) {
    // p[1] is promoted to int before the shift, so the high byte is not lost.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetLE64(const std::uint8_t* p) {
    // The bytes at p+4 form the high 32 bits.
    return static_cast<std::uint64_t>(GetLE32(p)) | (static_cast<std::uint64_t>(GetLE32(p + 4)) << 32);
}
inline void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
    // Byte i takes bits 8i to 8i+7, so the least significant byte comes first.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLE64(std::uint8_t* p, std::uint64_t v) {
    PutLE32(p, static_cast<std::uint32_t>(v));
    PutLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint32_t GetBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
    // Byte 0 takes the top eight bits (shift 24), so the most significant byte comes first.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace velmora::platform
