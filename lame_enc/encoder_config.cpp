/*
 * Turns the fixed-layout configuration record into EncoderSettings and then into a configured
 * libmp3lame context. ParseEncoderConfig first checks the kind, version and size fields. It then
 * reads each field at its little-endian offset into a local EncoderSettings, rejecting any rate,
 * mode, preset, MPEG version or emphasis outside the accepted sets. The caller's settings are
 * assigned only when every check passes. ApplyEncoderSettings must run after a successful parse:
 * it feeds those settings to the engine setters in order and ends with lame_init_params.
 */
#include "lame_enc/encoder_config.h"

#include <algorithm>
#include <array>

#include "lame_enc/lame_enc.h"
#include "platform/little_endian.h"

namespace velmora::lame_enc {
namespace {

using platform::GetLE32;

// Accepted both for the input rate and for a nonzero resample rate; an input rate of 0 or any
// other value fails the parse.
constexpr std::array<int, 9> kSampleRates = {8000, 11025, 12000, 16000, 22050,
                                             24000, 32000, 44100, 48000};
// Bit rates of MPEG-1 and MPEG-2 Layer III together; the engine picks the version.
constexpr std::array<int, 18> kBitRates = {8,  16, 24,  32,  40,  48,  56,  64,  80,
                                           96, 112, 128, 144, 160, 192, 224, 256, 320};
// Used only by the voice preset, which replaces whatever bit rate the record holds.
constexpr int kVoiceBitrateKbps = 56;

template <std::size_t N>
bool Contains(const std::array<int, N>& values, std::uint32_t v) {
    // Each table entry is converted to unsigned before comparing, so a raw field above INT_MAX
    // never wraps into a match.
    return std::any_of(values.begin(), values.end(),
                       [v](int x) { return static_cast<std::uint32_t>(x) == v; });
}

std::int32_t GetI32(const std::uint8_t* record, int offset) {
    // Reads the same four bytes as signed, so enumerated and quality fields holding 0xFFFFFFFF
    // come out as -1.
    return static_cast<std::int32_t>(GetLE32(record + offset));
}

// Any nonzero value counts as set, not only 1.
bool GetBool(const std::uint8_t* record, int offset) { return GetLE32(record + offset) != 0; }

}  // namespace

std::uint32_t ParseEncoderConfig(const std::uint8_t* record, EncoderSettings& out) {
    if (record == nullptr) return BE_ERR_INVALID_FORMAT;
    // The header is checked before any other field is read, so a record of another layout is
    // refused outright.
    if (GetLE32(record + LAME_ENC_CFG_KIND) != LAME_ENC_CONFIG_KIND_EXTENDED ||
        GetLE32(record + LAME_ENC_CFG_VERSION) != LAME_ENC_CONFIG_VERSION ||
        GetLE32(record + LAME_ENC_CFG_SIZE) != LAME_ENC_CONFIG_SIZE)
        return BE_ERR_INVALID_FORMAT;

    // Filled in locally so that `out` keeps its old contents on every error return.
    EncoderSettings s;
    const std::uint32_t inRate = GetLE32(record + LAME_ENC_CFG_SAMPLE_RATE);
    const std::uint32_t outRate = GetLE32(record + LAME_ENC_CFG_RESAMPLE_RATE);
    if (!Contains(kSampleRates, inRate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // A resample rate of 0 means none; ApplyEncoderSettings then skips the output rate setter.
    if (outRate != 0 && !Contains(kSampleRates, outRate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s.inSampleRate = static_cast<int>(inRate);
    s.outSampleRate = static_cast<int>(outRate);

    switch (GetI32(record, LAME_ENC_CFG_CHANNEL_MODE)) {
        case LAME_ENC_MODE_STEREO: s.mode = STEREO; break;
        case LAME_ENC_MODE_DUAL_CHANNEL: s.mode = DUAL_CHANNEL; break;
        case LAME_ENC_MODE_JOINT_STEREO: s.mode = JOINT_STEREO; break;
        case LAME_ENC_MODE_MONO: s.mode = MONO; break;
        default: return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }

    const std::uint32_t bitrate = GetLE32(record + LAME_ENC_CFG_BITRATE);
    const std::uint32_t maxBitrate = GetLE32(record + LAME_ENC_CFG_MAX_BITRATE);
    s.vbr = GetBool(record, LAME_ENC_CFG_ENABLE_VBR);
    // Checked even for the voice preset, which later overrides it, so a bad bit rate fails every
    // preset.
    if (!Contains(kBitRates, bitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s.bitrateKbps = static_cast<int>(bitrate);
    if (s.vbr) {
        if (!Contains(kBitRates, maxBitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
        // The two rates are chosen independently in the options; a reversed pair is taken
        // as the range it names rather than failing every encode.
        s.vbrMinKbps = static_cast<int>(std::min(bitrate, maxBitrate));
        // For example, a bit rate of 192 and a maximum of 128 give the range 128 to 192.
        s.vbrMaxKbps = static_cast<int>(std::max(bitrate, maxBitrate));
        const std::int32_t vbrQuality = GetI32(record, LAME_ENC_CFG_VBR_QUALITY);
        // The quality is signed, so a field of 0xFFFFFFFF reads as -1 and is refused here.
        if (vbrQuality < 0 || vbrQuality > 9) return BE_ERR_INVALID_FORMAT_PARAMETERS;
        s.vbrQuality = vbrQuality;
    }

    switch (GetI32(record, LAME_ENC_CFG_PRESET)) {
        case LAME_ENC_PRESET_NORMAL: s.quality = 5; break;
        case LAME_ENC_PRESET_LOW: s.quality = 9; break;
        case LAME_ENC_PRESET_HIGH: s.quality = 2; break;
        case LAME_ENC_PRESET_VOICE:
            // Speech: one channel at a fixed low rate, whatever the rate fields say.
            s.quality = 5;
            // The VBR range read above stays in `s`, but with vbr cleared ApplyEncoderSettings
            // never passes it on.
            s.mode = MONO;
            s.vbr = false;
            s.bitrateKbps = kVoiceBitrateKbps;
            break;
        default: return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }

    const std::uint32_t mpegVersion = GetLE32(record + LAME_ENC_CFG_MPEG_VERSION);
    // Only checked, never stored; the engine derives the version from the rates.
    if (mpegVersion > 1) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const std::uint32_t emphasis = GetLE32(record + LAME_ENC_CFG_EMPHASIS);
    if (emphasis > 3 || emphasis == 2) return BE_ERR_INVALID_FORMAT_PARAMETERS;  // 2 is reserved
    s.emphasis = static_cast<int>(emphasis);

    s.privateBit = GetBool(record, LAME_ENC_CFG_PRIVATE);
    s.copyright = GetBool(record, LAME_ENC_CFG_COPYRIGHT);
    s.original = GetBool(record, LAME_ENC_CFG_ORIGINAL);
    // Carried into the stream, where WriteVbrHeader refuses unless this was set.
    s.writeVbrTag = GetBool(record, LAME_ENC_CFG_WRITE_VBR_HEADER);
    out = s;
    return BE_ERR_SUCCESSFUL;
}

// The && chain stops calling setters after the first refusal, and lame_init_params comes last
// because it needs all the values set before it.
bool ApplyEncoderSettings(lame_t gfp, const EncoderSettings& s) {
    // Always two input channels because Encode feeds interleaved stereo; MONO only sets the output
    // mode.
    bool ok = lame_set_num_channels(gfp, 2) == 0;
    ok = ok && lame_set_in_samplerate(gfp, s.inSampleRate) == 0;
    if (s.outSampleRate != 0) ok = ok && lame_set_out_samplerate(gfp, s.outSampleRate) == 0;
    ok = ok && lame_set_mode(gfp, s.mode) == 0;
    ok = ok && lame_set_quality(gfp, s.quality) == 0;
    if (s.vbr) {
        ok = ok && lame_set_VBR(gfp, vbr_mtrh) == 0;
        ok = ok && lame_set_VBR_q(gfp, s.vbrQuality) == 0;
        ok = ok && lame_set_VBR_min_bitrate_kbps(gfp, s.vbrMinKbps) == 0;
        ok = ok && lame_set_VBR_max_bitrate_kbps(gfp, s.vbrMaxKbps) == 0;
    } else {
        ok = ok && lame_set_VBR(gfp, vbr_off) == 0;
        ok = ok && lame_set_brate(gfp, s.bitrateKbps) == 0;
    }
    ok = ok && lame_set_emphasis(gfp, s.emphasis) == 0;
    ok = ok && lame_set_copyright(gfp, s.copyright ? 1 : 0) == 0;
    ok = ok && lame_set_original(gfp, s.original ? 1 : 0) == 0;
    ok = ok && lame_set_extension(gfp, s.privateBit ? 1 : 0) == 0;
    ok = ok && lame_set_error_protection(gfp, 0) == 0;
    // The engine reserves the first frame for the header only when asked; the program
    // writes its own ID3 tags afterwards.
    ok = ok && lame_set_bWriteVbrTag(gfp, s.writeVbrTag ? 1 : 0) == 0;
    // Its result is not part of `ok`, so it can never fail the set-up.
    lame_set_write_id3tag_automatic(gfp, 0);
    return ok && lame_init_params(gfp) >= 0;
}

}  // namespace velmora::lame_enc
