#pragma once
// The MP3 encoder library, loaded at run time, and the encode step of jobs.
#include <array>
#include <cstdint>
#include <string>

#include "pipeline/rip_job.h"

namespace velmora {

// The 14 bit rates of the options, in kbit/s.
inline constexpr std::array<std::uint32_t, 14> kBitRates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// Loads the library of engine `index` (0 is the only engine, liblame_enc.so: from the
// program's own folder, the private library folder of an install, then the library path)
// and resolves its entry points: all five required ones or none.
bool LoadEncoder(int index);
bool EncoderLoaded();
// The engine-change sequence of the options: load the new engine, fall back to the old
// one with a message, or ask for a restart.
void ChangeEncoder(int newIndex);
// The engine's version and home-page text, for the About box; false when no engine is
// loaded.
struct EncoderVersionInfo {
    int major = 0, minor = 0;
    std::string homePage;
};
bool QueryEncoderVersion(EncoderVersionInfo& info);
// The engine as the options and the About box name it: the library and the encoder inside
// it, "lame_enc (LAME 3.100)"; "lame_enc" while none is loaded.
std::string EncoderDisplayName();

// The 331-byte configuration record from the settings.
std::array<std::uint8_t, 331> BuildEncoderConfig();

// Encodes the job's current track's WAV file to MP3 with tags. True when the step ran to
// its end (also after a cancel: see job.cancelled).
bool EncodeTrack(RipJob& job);

// The output name of an encode-only job: the source's file name without its last
// extension, in `folder`, with ".MP3".
std::string EncodeOnlyOutputPath(const std::string& source, const std::string& folder);

}  // namespace velmora
