#pragma once
// Normalization: scaling the samples of a 16-bit WAV file in place so that its peak
// becomes a chosen percentage of full scale.
#include <cstdint>
#include <string>

#include "pipeline/rip_job.h"

namespace velmora {

// (ratio / 100) x 32767 / peak, in double precision. A silent file (peak 0) would need an
// infinite gain; 1.0 leaves its samples as they are (0).
double NormalizationGain(int ratioPercent, std::int32_t peak);
// One sample: s x gain + 0.5, truncated toward zero, low 16 bits kept. The conversion to
// an integer truncates toward zero; |t| stays far below 2^31 for every gain
// NormalizationGain gives (at most 32767 x 32768).
inline std::int16_t ScaleSample(std::int16_t sample, double gain) {
    const double t = static_cast<double>(sample) * gain + 0.5;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(t)));
}

// Smallest and largest 16-bit sample of a chunk of interleaved little-endian samples,
// folded into the running values (which start at 0).
void ScanPeak(const std::uint8_t* data, std::size_t bytes, std::int32_t& minimum, std::int32_t& maximum);

// Scales the samples of a WAV file whose peak the caller measured; posts progress to
// `window`. False on failure or cancellation.
bool ScaleWav(platform::WindowHandle window, const std::string& path, double gain, RipJob& job);
// The same on a file the caller has open (the job's temporary WAV file), which stays open.
bool ScaleWav(platform::WindowHandle window, File& file, double gain, RipJob& job);
// Two passes over a WAV file chosen by the user: find the peak, then scale.
bool NormalizeFile(const std::string& path, RipJob& job);

}  // namespace velmora
