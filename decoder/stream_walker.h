// Drives the decoder core over a whole MPEG audio stream held in memory:
// skips a leading ID3v2 tag, finds the first frame, passes over a VBR
// information frame and decodes frame after frame until the data ends or a
// frame cannot be decoded. Used by the tools and checks built around the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "decoder/mpeg_decoder.h"

namespace velmora::decoder {

// Size of an ID3v2 tag (header, body, footer) at data[0]; 0 when there is none.
size_t Id3v2TagBytes(const uint8_t* data, size_t size);

// Whether four bytes name an information frame: "Xing" (variable bit rates) or "Info"
// (the same frame written for constant bit rates).
inline bool IsInfoTag(const uint8_t* four) {
    return std::memcmp(four, "Xing", 4) == 0 || std::memcmp(four, "Info", 4) == 0;
}

// Whether the frame at data[0] is a VBR information frame ("Xing" or "Info"
// right after the side information).
bool IsInfoFrame(const MpegHeader& header, const uint8_t* data, size_t size);

// Offset of the first frame at or after `from` whose header reads and, when
// the data holds it, is followed by a frame of the same stream; size when none.
size_t FindFirstFrame(const uint8_t* data, size_t size, size_t from);

enum class WalkEnd { kEndOfData, kBadFrame, kNoFrame };

struct WalkResult {
    StreamFormat format;
    long frames = 0;
    size_t bytes_consumed = 0;  // up to the end of the last decoded frame
    WalkEnd end = WalkEnd::kNoFrame;
};

using PcmSink = std::function<void(const int16_t* pcm, size_t values)>;

// Decodes data[0..size) and hands each frame's PCM to sink. frames_limit < 0
// decodes everything; frequency_limit is passed to InitDecoder.
WalkResult DecodeStream(MpegDecoder& decoder, const uint8_t* data, size_t size, const PcmSink& sink,
                        long frames_limit = -1, int frequency_limit = kDefaultFrequencyLimit);

}  // namespace velmora::decoder
