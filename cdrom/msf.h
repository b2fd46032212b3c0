#pragma once
// Minutes, seconds and frames of a CD address or duration, and the arithmetic between
// them and frame counts: 75 frames a second, 60 seconds a minute, and absolute addresses
// that count from 00:02:00, the 150 frames before LBA 0.
//
// Header-only with no other dependency, so the Corvane driver and the shell extension can
// use it without linking anything of the program.
#include <cstdint>

namespace velmora::cdrom {

inline constexpr std::uint32_t kFramesPerSecond = 75;
inline constexpr std::uint32_t kSecondsPerMinute = 60;
inline constexpr std::uint32_t kFramesPerMinute = kFramesPerSecond * kSecondsPerMinute;  // 4500
inline constexpr std::uint32_t kLeadInFrames = 2 * kFramesPerSecond;  // MSF 00:02:00 is LBA 0

struct Msf {
    std::uint32_t minute = 0;
    std::uint32_t second = 0;  // 0..59
    std::uint32_t frame = 0;   // 0..74

    // A plain frame count (a length) as minutes, seconds and frames.
    static constexpr Msf FromFrames(std::uint32_t frames) {
        return Msf{frames / kFramesPerMinute, (frames / kFramesPerSecond) % kSecondsPerMinute,
                   frames % kFramesPerSecond};
    }
    // The absolute address of `lba`, that is LBA + 150 as minutes, seconds and frames.
    static constexpr Msf FromLba(std::uint32_t lba) { return FromFrames(lba + kLeadInFrames); }

    constexpr std::uint32_t Frames() const { return (minute * kSecondsPerMinute + second) * kFramesPerSecond + frame; }
    // minute << 16 | second << 8 | frame, the packed form of media identities and of
    // ".cda" records (stored little-endian: frame, second, minute, 0).
    constexpr std::uint32_t Packed() const { return (minute << 16) | (second << 8) | frame; }

    constexpr bool operator==(const Msf&) const = default;
};

// Whole seconds of a frame count, truncating.
constexpr std::uint32_t WholeSeconds(std::uint32_t frames) { return frames / kFramesPerSecond; }

// The media identity a CD audio device reports for a disc: the sum of the packed absolute
// start addresses of its tracks; a disc of fewer than 3 tracks adds the first start's
// frame field and the frames from the first start to the lead-out. `startOf(i)` gives the
// LBA of track i (0-based), `count` tracks in all.
template <typename StartOf>
constexpr std::uint32_t MediaIdentity(int count, StartOf startOf, std::uint32_t leadOut) {
    std::uint32_t identity = 0;
    for (int i = 0; i < count; ++i) identity += Msf::FromLba(startOf(i)).Packed();
    if (count > 0 && count < 3) {
        const std::uint32_t first = startOf(0);
        identity += Msf::FromLba(first).frame;
        identity += leadOut - first;
    }
    return identity;
}

}  // namespace velmora::cdrom
