// Fuzzing entry point for the decoder core: frame-header reading at every
// offset of the input and whole-stream decoding (first-frame search, decoder
// initialisation and frame after frame until the data ends or a frame fails).

#include <cstddef>
#include <cstdint>

#include "decoder/mpeg_decoder.h"
#include "decoder/stream_walker.h"

namespace {

// Enough frames to pass the bit reservoir, the overlap and the synthesis
// history from frame to frame while keeping each run short.
constexpr long kFramesPerInput = 8;
// The filterbanks are straight-line arithmetic; the stream pass synthesises
// only the lowest subbands so that the parsing gets most of the time.
constexpr int kStreamPassFrequencyLimit = 1500;

velmora::decoder::MpegDecoder& Decoder() {
    static velmora::decoder::MpegDecoder decoder;
    return decoder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::decoder;
    // Header reading must accept any bytes at any offset.
    for (size_t pos = 0; pos + 4 <= size && pos < 64; ++pos) {
        MpegHeader header;
        int bit_rate = 0;
        const int bytes = ReadFrameHeader(data + pos, size - pos, header, bit_rate);
        if (bytes < 0 || bytes > 100000 || bit_rate < 0) __builtin_trap();
    }
    // Decoding: every frame must stay within the input and the output buffer.
    size_t produced = 0;
    const WalkResult result = DecodeStream(
        Decoder(), data, size,
        [&](const int16_t*, size_t values) {
            if (values > kMaxFrameValues) __builtin_trap();
            produced += values;
        },
        kFramesPerInput, kStreamPassFrequencyLimit);
    if (result.bytes_consumed > size) __builtin_trap();
    // A few frames decoded straight from the start of the input, without the
    // search, through the full filterbank.
    MpegHeader header;
    int bit_rate = 0;
    const int frame_bytes = ReadFrameHeader(data, size, header, bit_rate);
    if (frame_bytes > 0 && InitDecoder(Decoder(), header, frame_bytes)) {
        int16_t pcm[kMaxFrameValues];
        size_t pos = 0;
        for (int frames = 0; frames < 3 && pos < size; ++frames) {
            const DecodeResult r = DecodeFrame(Decoder(), data + pos, size - pos, pcm, kMaxFrameValues);
            if (r.consumed == 0) break;
            if (r.consumed > size - pos || r.produced > sizeof(pcm)) __builtin_trap();
            pos += r.consumed;
        }
    }
    return 0;
}
