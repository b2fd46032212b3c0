#pragma once
#include "pipeline/rip_job.h"

namespace velmora {

// Copies the job's current track from the disc into a WAV file: the named file in the
// output folder when the job keeps WAV files, else a temporary "PW" file that the encode
// step consumes. True when the job may go on (also after a cancel: see job.cancelled).
bool ExtractTrack(RipJob& job);

// The range actually read when silence trimming is on: LeadingFrame and TrailingFrame
// frames come off the ends, and at least 75 frames (one second) remain.
void TrimSilence(std::uint32_t& start, std::uint32_t& end, std::uint32_t leading, std::uint32_t trailing);

}  // namespace velmora
