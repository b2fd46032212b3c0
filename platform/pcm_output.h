#pragma once
// Sound output for the CD player: 44.1 kHz, 16-bit little-endian stereo, written in whole
// sample frames (4 bytes). The default ALSA PCM device when it opens; otherwise a silent
// sink that consumes frames at the same rate, so whatever follows the position (time
// display, seek, end of track) behaves as with a sound card.
#include <cstdint>
#include <memory>

namespace velmora::platform {

inline constexpr unsigned kPcmRate = 44100;
inline constexpr unsigned kPcmFrameBytes = 4;  // two 16-bit channels

class PcmOutput {
public:
    virtual ~PcmOutput() = default;
    // Waits up to `timeoutMs` for room and returns the frames that can be written now
    // without blocking; 0 when none (time-out); negative on a device error.
    virtual long WaitForRoom(int timeoutMs) = 0;
    // Queues `frames` frames (at most what WaitForRoom reported); false on a device error.
    virtual bool Write(const std::uint8_t* data, long frames) = 0;
    // Frames queued but not yet played.
    virtual long Delay() = 0;
    // Starts playing what is queued even when it is less than the output waits for
    // before it starts (the end of a play).
    virtual void Flush() = 0;
    // Discards what is queued; the next Write starts playing at once.
    virtual void Drop() = 0;
    // True for the silent sink.
    virtual bool Silent() const = 0;
};

// The default ALSA PCM device with about `bufferMs` milliseconds of buffer; the silent
// sink when it does not open.
std::unique_ptr<PcmOutput> OpenPcmOutput(unsigned bufferMs);
// Keeps ALSA's own error messages off standard error (the mixer uses it too).
void QuietAlsaErrors();
// The silent sink alone.
std::unique_ptr<PcmOutput> OpenSilentSink(unsigned bufferMs);

}  // namespace velmora::platform
