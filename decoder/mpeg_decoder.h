// MPEG audio decoder core: layers I, II and III of MPEG-1, MPEG-2 and MPEG-2.5,
// decoding one frame per call into 16-bit PCM (interleaved for two channels).
//
// Typical use: ReadFrameHeader on the first frame, InitDecoder with it,
// GetStreamFormat, then DecodeFrame on each frame of the buffered stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "decoder/mpeg_header.h"

namespace velmora::decoder {

struct StreamFormat {
    int channels = 0;          // 1 or 2
    int values_per_frame = 0;  // 16-bit values one DecodeFrame call produces (all channels)
    int sample_rate = 0;       // Hz
    int bits = 16;
    int frame_bytes = 0;  // first frame, without padding
    int type = 0;         // 0: plain PCM
};

struct DecodeResult {
    size_t consumed = 0;  // 0: the frame could not be decoded; the caller stops
    size_t produced = 0;  // bytes of PCM written
};

// Largest output of one frame: 1152 samples x 2 channels.
constexpr size_t kMaxFrameValues = 1152 * 2;
constexpr int kDefaultFrequencyLimit = 24000;

struct DecoderState;  // the per-stream state record (decoder_state.h)

// Owns one decoder state; the state is large (tens of kilobytes) and lives on
// the heap. Reused across streams: InitDecoder resets it.
class MpegDecoder {
public:
    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;
    DecoderState& state() { return *state_; }
    const DecoderState& state() const { return *state_; }

private:
    std::unique_ptr<DecoderState> state_;
};

// Resets all per-stream state and prepares the layer's decoder for the stream
// of `header`. frame_bytes is what ReadFrameHeader returned (it carries the
// frame length of free-format streams). frequency_limit sets the highest
// subband synthesised.
bool InitDecoder(MpegDecoder& decoder, const MpegHeader& header, int frame_bytes,
                 int frequency_limit = kDefaultFrequencyLimit);

StreamFormat GetStreamFormat(const MpegDecoder& decoder);

// Decodes the frame at input[0]. pcm must hold values_per_frame values. A
// frame that cannot be decoded (no sync, a different stream, too few bytes, an
// impossible main-data size) consumes 0 bytes and produces nothing.
DecodeResult DecodeFrame(MpegDecoder& decoder, const uint8_t* input, size_t input_count, int16_t* pcm,
                         size_t pcm_capacity);

}  // namespace velmora::decoder
