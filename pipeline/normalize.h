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
// One sample: s x gain + 0.5, truncated toward zero, low 16 bits kept.
std::int16_t ScaleSample(std::int16_t sample, double gain);

// Scales the samples of a WAV file whose peak the caller measured; posts progress to
// `window`. False on failure or cancellation.
bool ScaleWav(platform::WindowHandle window, const std::string& path, double gain, RipJob& job);
// Two passes over a WAV file chosen by the user: find the peak, then scale.
bool NormalizeFile(const std::string& path, RipJob& job);

}  // namespace velmora
