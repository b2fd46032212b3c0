#pragma once
// The configuration record handed to beInitStream, read into plain settings and applied to
// a libmp3lame context. Kept apart from the entry points so it can be checked directly.
#include <cstdint>

#include <lame/lame.h>

namespace velmora::lame_enc {

struct EncoderSettings {
    int inSampleRate = 44100;
    int outSampleRate = 0;       // 0: the engine picks one for the bit rate
    MPEG_mode mode = STEREO;
    bool vbr = false;
    int bitrateKbps = 128;       // constant bit rate
    int vbrMinKbps = 0;
    int vbrMaxKbps = 0;
    int vbrQuality = 4;          // 0 best .. 9
    int quality = 5;             // engine's algorithm quality, 0 best .. 9 fastest
    int emphasis = 0;
    bool copyright = false;
    bool original = false;
    bool privateBit = false;
    bool writeVbrTag = false;
};

// Reads the 331-byte record at `record` byte for byte. Returns BE_ERR_SUCCESSFUL and fills
// `out`, or the error code for a record that is not understood or holds absurd values.
std::uint32_t ParseEncoderConfig(const std::uint8_t* record, EncoderSettings& out);

// Sets up a fresh context from the settings (always 2 input channels, no CRC, no ID3 tags of
// the engine's own). Returns false when the engine refuses them.
bool ApplyEncoderSettings(lame_t gfp, const EncoderSettings& settings);

}  // namespace velmora::lame_enc
