/*
 * Finds where the MPEG audio starts in a buffer held in memory and decodes it frame by frame.
 * Id3v2TagBytes gives the first offset to search from, FindFirstFrame accepts a header only when
 * the next frame agrees with it, and IsInfoFrame lets DecodeStream step over a leading Xing or
 * Info frame. DecodeStream then hands each frame's PCM to the sink. It records whether the walk
 * stopped at the end of the data or on a frame that failed to decode.
 */
#include "decoder/stream_walker.h"

#include <cstring>

namespace velmora::decoder {

size_t Id3v2TagBytes(const uint8_t* d, size_t size) {
    if (size < 10 || std::memcmp(d, "ID3", 3) != 0) return 0;
    if ((d[6] | d[7] | d[8] | d[9]) & 0x80) return 0;  // sizes are 7-bit bytes
    // The tag size is four 7-bit bytes, most significant first: 00 00 02 01 gives (2 << 7) | 1 =
    // 257 body bytes, so 267 in all with the 10-byte header.
    const size_t body = (size_t{d[6]} << 21) | (size_t{d[7]} << 14) | (size_t{d[8]} << 7) | d[9];
    const size_t footer = (d[5] & 0x10) ? 10 : 0;
    return 10 + body + footer;
}

bool IsInfoFrame(const MpegHeader& h, const uint8_t* d, size_t size) {
    if (LayerNumber(h) != 3) return false;
    // Skips the 4 header bytes and then the side information: 17 or 32 bytes for MPEG-1 mono or
    // stereo, and 9 or 17 bytes for MPEG-2 and MPEG-2.5.
    size_t offset = 4;
    if (h.ID == 1)
        offset += Channels(h) == 1 ? 17 : 32;
    else
        offset += Channels(h) == 1 ? 9 : 17;
    // Encoders place the tag right after the side information, some counting
    // a CRC word in between and some not.
    for (size_t at : {offset, offset + 2}) {
        if (at + 4 > size) continue;
        if (IsInfoTag(d + at)) return true;
    }
    return false;
}

size_t FindFirstFrame(const uint8_t* d, size_t size, size_t from) {
    for (size_t pos = from; pos + 4 <= size; ++pos) {
        if (d[pos] != 0xFF) continue;
        MpegHeader h;
        int bit_rate = 0;
        const int bytes = ReadFrameHeader(d + pos, size - pos, h, bit_rate);
        if (bytes == 0) continue;
        // The frame after this one starts past the frame bytes and, when the padding bit is set,
        // one padding slot.
        const size_t next = pos + static_cast<size_t>(bytes) + (h.padding_bit ? PaddingSlotBytes(h) : 0);
        if (next + 4 > size) return pos;  // the last frame in the data
        MpegHeader n;
        // Only the version, layer and sample rate must match, because the bit rate may change from
        // frame to frame.
        if (UnpackHeader(d + next, n) && n.ID == h.ID && n.layer == h.layer &&
            n.sampling_frequency == h.sampling_frequency)
            return pos;
    }
    return size;
}

WalkResult DecodeStream(MpegDecoder& decoder, const uint8_t* data, size_t size, const PcmSink& sink, long frames_limit,
                        int frequency_limit) {
    WalkResult result;
    size_t pos = FindFirstFrame(data, size, Id3v2TagBytes(data, size));
    if (pos >= size) return result;
    MpegHeader header;
    int bit_rate = 0;
    int frame_bytes = ReadFrameHeader(data + pos, size - pos, header, bit_rate);
    // The decoder is set up from the first frame's header, even when that frame is the Info frame
    // skipped below.
    if (frame_bytes == 0 || !InitDecoder(decoder, header, frame_bytes, frequency_limit)) return result;
    if (IsInfoFrame(header, data + pos, size - pos))
        pos += static_cast<size_t>(frame_bytes) + (header.padding_bit ? PaddingSlotBytes(header) : 0);
    result.format = GetStreamFormat(decoder);
    int16_t pcm[kMaxFrameValues];
    result.end = WalkEnd::kEndOfData;
    while (pos < size && (frames_limit < 0 || result.frames < frames_limit)) {
        const DecodeResult r = DecodeFrame(decoder, data + pos, size - pos, pcm, kMaxFrameValues);
        if (r.consumed == 0) {
            // A frame cut short by the end of the data ends the stream quietly.
            MpegHeader h;
            // When the frame that failed has a readable header and needs more bytes than remain,
            // the walk ends as kEndOfData. Any other failure ends it as kBadFrame. Free-format
            // frames use the first frame's length.
            const bool whole_header = size - pos >= 4 && UnpackHeader(data + pos, h);
            const int need = whole_header ? (h.bitrate_index ? FrameBytesFromBitRate(h) : frame_bytes) : 0;
            if (!(whole_header && static_cast<size_t>(need) > size - pos)) result.end = WalkEnd::kBadFrame;
            break;
        }
        pos += r.consumed;
        // produced counts bytes, so it is divided by sizeof(int16_t) to give the number of 16-bit
        // values.
        sink(pcm, r.produced / sizeof(int16_t));
        ++result.frames;
        // This is an offset into data, so it includes any ID3v2 tag and skipped Info frame.
        result.bytes_consumed = pos;
    }
    return result;
}

}  // namespace velmora::decoder
