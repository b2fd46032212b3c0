#include "decoder/mpeg_header.h"

#include <algorithm>

namespace velmora::decoder {
namespace {

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer number - 1][bitrate_index].
constexpr int kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// Sample rates in Hz by [MPEG-1, MPEG-2, MPEG-2.5][sampling_frequency].
constexpr int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Sample rate / 50 of the MPEG-1 and of the MPEG-2 column; MPEG-2.5 uses the
// MPEG-2 column with doubled numerators below.
constexpr int kRateOver50[2][3] = {{882, 960, 640}, {441, 480, 320}};

int VersionRow(const MpegHeader& h) { return h.ID == 1 ? 0 : (h.syncword == 2 ? 2 : 1); }

// Free-format frame length: the distance to the next copy of the first two
// header bytes, accepted when every frame stepped through to the end of the
// looked-at bytes starts with the same two bytes.
int FindFreeFormatLength(const uint8_t* bytes, size_t count, const MpegHeader& header) {
    const size_t limit = std::min<size_t>(count, 10000);
    const int slot = PaddingSlotBytes(header);
    const int first_pad = header.padding_bit ? slot : 0;
    for (size_t pos = 24; pos <= 2000 && pos + 1 < limit; ++pos) {
        if (bytes[pos] != bytes[0] || bytes[pos + 1] != bytes[1]) continue;
        const long length = static_cast<long>(pos) - first_pad;
        if (length < 24) continue;
        bool consistent = true;
        size_t at = 0;
        while (at + 2 < limit) {
            if (bytes[at] != bytes[0] || bytes[at + 1] != bytes[1]) {
                consistent = false;
                break;
            }
            const bool padded = (bytes[at + 2] & 0x02) != 0;
            at += static_cast<size_t>(length) + (padded ? slot : 0);
        }
        if (consistent) return static_cast<int>(length);
    }
    return 0;
}

}  // namespace

bool UnpackHeader(const uint8_t* b, MpegHeader& h) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int sync_low = (b[1] >> 4) & 1;
    MpegHeader out;
    out.syncword = sync_low ? 1 : 2;
    out.ID = (b[1] >> 3) & 1;
    out.layer = (b[1] >> 1) & 3;
    out.protection_bit = b[1] & 1;
    out.bitrate_index = (b[2] >> 4) & 15;
    out.sampling_frequency = (b[2] >> 2) & 3;
    out.padding_bit = (b[2] >> 1) & 1;
    out.private_bit = b[2] & 1;
    out.mode = (b[3] >> 6) & 3;
    out.mode_extension = (b[3] >> 4) & 3;
    out.copyright = (b[3] >> 3) & 1;
    out.original = (b[3] >> 2) & 1;
    out.emphasis = b[3] & 3;
    // 0xFFE with the ID bit set is no defined version; layer 0, the reserved
    // sample-rate index and the forbidden bit-rate index have no frame length.
    if (out.syncword == 2 && out.ID == 1) return false;
    if (out.layer == 0 || out.sampling_frequency == 3 || out.bitrate_index == 15) return false;
    h = out;
    return true;
}

int LayerNumber(const MpegHeader& h) { return 4 - h.layer; }
bool IsMpeg25(const MpegHeader& h) { return h.syncword == 2; }
bool IsLowSamplingFrequency(const MpegHeader& h) { return h.ID == 0; }
int SampleRate(const MpegHeader& h) { return kSampleRates[VersionRow(h)][h.sampling_frequency % 3]; }
int BitRateKbps(const MpegHeader& h) { return kBitRates[h.ID == 1 ? 0 : 1][LayerNumber(h) - 1][h.bitrate_index % 15]; }
int Channels(const MpegHeader& h) { return h.mode == kModeSingleChannel ? 1 : 2; }
int SamplesPerFrame(const MpegHeader& h) {
    const int layer = LayerNumber(h);
    if (layer == 1) return 384;
    if (layer == 2) return 1152;
    return h.ID == 1 ? 1152 : 576;
}
int PaddingSlotBytes(const MpegHeader& h) { return LayerNumber(h) == 1 ? 4 : 1; }

int FrameBytesFromBitRate(const MpegHeader& h) {
    const int rate = BitRateKbps(h);
    const int r = kRateOver50[h.ID == 1 ? 0 : 1][h.sampling_frequency % 3];
    // MPEG-2.5 runs at half the MPEG-2 rate of the same index: twice the bytes.
    const int scale = IsMpeg25(h) ? 2 : 1;
    switch (LayerNumber(h)) {
    case 1:
        return 4 * (240 * scale * rate / r);
    case 2:
        return 2880 * scale * rate / r;
    default:
        return (h.ID == 1 ? 2880 : 1440) * scale * rate / r;
    }
}

int ReadFrameHeader(const uint8_t* bytes, size_t count, MpegHeader& header, int& bit_rate) {
    bit_rate = 0;
    MpegHeader h;
    if (bytes == nullptr || count < 4 || !UnpackHeader(bytes, h)) return 0;
    int frame_bytes = 0;
    if (h.bitrate_index != 0) {
        frame_bytes = FrameBytesFromBitRate(h);
        bit_rate = BitRateKbps(h) * 1000;
    } else {
        frame_bytes = FindFreeFormatLength(bytes, count, h);
        if (frame_bytes == 0) return 0;
        // bytes per frame * 8 bits / (samples per frame / rate)
        bit_rate = static_cast<int>(static_cast<long long>(frame_bytes) * 8 * SampleRate(h) / SamplesPerFrame(h));
    }
    if (frame_bytes <= 4) return 0;
    header = h;
    return frame_bytes;
}

}  // namespace velmora::decoder
