/*
 * Implements the frame-level entry points of the MPEG audio decoder. InitDecoder checks the first
 * header, builds the shared tables once and resets the heap-held DecoderState. DecodeFrame checks
 * each frame's header against the stored one, works out the frame length and hands the frame to
 * the layer's decoder, which writes the PCM. GetStreamFormat reports from the same state.
 * InitDecoder must succeed first: until it does, initialised stays false and the other calls
 * return empty results.
 */
#include "decoder/mpeg_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "decoder/decoder_state.h"
#include "decoder/layer3_tables.h"
#include "decoder/simd.h"

namespace velmora::decoder {

static_assert(std::endian::native == std::endian::little, "PCM is written as little-endian 16-bit values");

void BuildSynthesisTablesOnce();

// Calling the accessors makes their one-time tables build during InitDecoder rather than inside
// the first frame.
void BuildTablesOnce() {
    BuildSynthesisTablesOnce();
    (void)Layer3TablesInstance();
    (void)Bands(0);
}

SimdPath ChosenSimdPath() {
    // Read once per process. "plain" forces scalar code. On x86 builds, "sse2" or a CPU without
    // AVX2 and FMA selects SSE2, and any other value, including none, selects AVX2+FMA.
    static const SimdPath path = [] {
        const char* wanted = std::getenv("VELMORA_DECODER_SIMD");
        const std::string_view name = wanted ? wanted : "";
        if (name == "plain") return SimdPath::kPlain;
#if VELMORA_X86_SIMD
        if (name == "sse2" || !CpuHasAvx2Fma()) return SimdPath::kSse2;
        return SimdPath::kAvx2Fma;
#else
        return SimdPath::kPlain;
#endif
    }();
    return path;
}

namespace {

int SampleRateIndex(const MpegHeader& h) {
    // Version 0, 1 or 2 for MPEG-1, 2 or 2.5, times 3 plus sampling_frequency, gives the 0..8 row
    // of Bands; MPEG-2 with sampling_frequency 1 gives 4.
    const int version = h.ID == 1 ? 0 : (IsMpeg25(h) ? 2 : 1);
    return version * 3 + h.sampling_frequency;
}

// Subbands synthesised: the frequency limit in subbands of rate / 64, and
// never more than the layer codes. The top subband is left out at 32 kHz and
// above only, where it lies above 15.5 kHz; at the lower rates it holds
// ordinary audio (3.875 to 4 kHz at 8 kHz) and is synthesised like the rest.
int SubbandLimit(const MpegHeader& h, int frequency_limit, int sample_rate) {
    // Rounded frequency_limit·64 / rate, with a floor of 1000 Hz. At 44.1 kHz, 24000 gives 35, cut
    // to 31; at 8 kHz it gives 192, cut to 32.
    const long limit = (static_cast<long>(std::max(frequency_limit, 1000)) * 64 + sample_rate / 2) / sample_rate;
    // Layer II codes at most 30 subbands (each frame's table may code fewer).
    const int coded = LayerNumber(h) == 2 ? 30 : 32;
    const int top = h.ID == 1 ? 31 : 32;
    return static_cast<int>(std::min<long>({limit, top, coded}));
}

// Bitrate, padding and the other fields may change between frames; these fields may not.
bool SameStream(const MpegHeader& a, const MpegHeader& b) {
    return a.syncword == b.syncword && a.ID == b.ID && a.layer == b.layer &&
           a.sampling_frequency == b.sampling_frequency && Channels(a) == Channels(b);
}

}  // namespace

MpegDecoder::MpegDecoder() : state_(std::make_unique<DecoderState>()) {}
MpegDecoder::~MpegDecoder() = default;

bool InitDecoder(MpegDecoder& decoder, const MpegHeader& header, int frame_bytes, int frequency_limit) {
    DecoderState& s = decoder.state();
    // Cleared first, so a rejected header leaves the decoder unusable instead of still set up for
    // the previous stream.
    s.initialised = false;
    if (header.layer < 1 || header.layer > 3 || header.sampling_frequency > 2 || header.bitrate_index > 14 ||
        frame_bytes <= 4)
        return false;
    BuildTablesOnce();
    s.header = header;
    s.layer = LayerNumber(header);
    s.channels = Channels(header);
    s.sample_rate = SampleRate(header);
    s.samples_per_frame = SamplesPerFrame(header);
    s.first_frame_bytes = frame_bytes;
    // A free-format stream keeps the first frame's length for every later frame.
    s.free_format_bytes = header.bitrate_index == 0 ? frame_bytes : 0;
    s.sample_rate_index = SampleRateIndex(header);
    s.subband_limit = SubbandLimit(header, frequency_limit, s.sample_rate);
    // Synthesis history, overlap, reservoir, side info and scale factors are cleared so that
    // nothing from a previous stream reaches the new one.
    for (auto& ch : s.synthesis) ResetSynthesis(ch);
    std::memset(s.overlap, 0, sizeof(s.overlap));
    std::memset(s.main_data, 0, sizeof(s.main_data));
    s.main_data_size = 0;
    s.side = Layer3SideInfo{};
    for (auto& sf : s.scalefactors) sf = Layer3Scalefactors{};
    s.initialised = true;
    return true;
}

StreamFormat GetStreamFormat(const MpegDecoder& decoder) {
    const DecoderState& s = decoder.state();
    StreamFormat f;
    // Before a successful InitDecoder, the default format with 0 channels is returned.
    if (!s.initialised) return f;
    f.channels = s.channels;
    f.values_per_frame = s.samples_per_frame * s.channels;
    f.sample_rate = s.sample_rate;
    f.bits = 16;
    f.frame_bytes = s.first_frame_bytes;
    f.type = 0;
    return f;
}

DecodeResult DecodeFrame(MpegDecoder& decoder, const uint8_t* input, size_t input_count, int16_t* pcm,
                         size_t pcm_capacity) {
    DecoderState& s = decoder.state();
    DecodeResult result;
    if (!s.initialised || input == nullptr || input_count < 4 || pcm == nullptr) return result;
    const size_t values = static_cast<size_t>(s.samples_per_frame * s.channels);
    if (pcm_capacity < values) return result;
    MpegHeader h;
    if (!UnpackHeader(input, h) || !SameStream(h, s.header)) return result;
    // The frame length uses the stored free-format length or the bitrate, plus the padding slot,
    // and the whole frame must lie within input_count.
    int frame_bytes = h.bitrate_index == 0 ? s.free_format_bytes : FrameBytesFromBitRate(h);
    if (frame_bytes <= 4) return result;
    if (h.padding_bit) frame_bytes += PaddingSlotBytes(h);
    if (static_cast<size_t>(frame_bytes) > input_count) return result;
    bool ok = false;
    switch (s.layer) {
    case 1:
        ok = DecodeLayer1Frame(s, h, input, frame_bytes, pcm);
        break;
    case 2:
        ok = DecodeLayer2Frame(s, h, input, frame_bytes, pcm);
        break;
    // Only layers 1..3 pass InitDecoder, so the default case is layer III.
    default:
        ok = DecodeLayer3Frame(s, h, input, frame_bytes, pcm);
        break;
    }
    if (!ok) return result;
    result.consumed = static_cast<size_t>(frame_bytes);
    // produced counts bytes: 1152 samples × 2 channels gives 4608.
    result.produced = values * sizeof(int16_t);
    return result;
}

}  // namespace velmora::decoder
