#include "tests/decoder/layer1_encoder.h"

#include <algorithm>
#include <cmath>

namespace velmora::test {
namespace {

// Appends fields most significant bit first; bit_ is the next free bit of the last byte, and 0
// means a new byte is needed.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // A zero byte is pushed only when the previous one is full, so unused low bits of the
            // last byte stay zero.
            if (bit_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> bit_);
            bit_ = (bit_ + 1) & 7;
        }
    }
    // Counts bits rather than bytes: after 11 bits there are 2 bytes with bit_ at 3, giving 16 - 5
    // = 11.
    size_t bits() const { return bytes_.size() * 8 - (bit_ ? 8 - bit_ : 0); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

constexpr int kBitRatesMpeg1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr int kBitRatesMpeg2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};

// Maps a rate to the 2-bit sampling frequency field; an MPEG-1 rate and its MPEG-2 half share one
// index, and any other rate falls to 2.
int RateIndex(int rate) {
    switch (rate) {
    case 44100:
    case 22050:
        return 0;
    case 48000:
    case 24000:
        return 1;
    default:
        return 2;
    }
}

// CRC-16 (polynomial 0x8005, initial 0xFFFF) over the given bits.
uint16_t Crc16(const std::vector<uint8_t>& bytes, size_t first_bit, size_t bit_count, uint16_t crc = 0xFFFF) {
    // Bits go in most significant first, as they sit in the stream; passing an earlier result as
    // crc continues the checksum over a second, separate bit range.
    for (size_t i = 0; i < bit_count; ++i) {
        const size_t b = first_bit + i;
        const int bit = (bytes[b / 8] >> (7 - b % 8)) & 1;
        const int top = (crc >> 15) & 1;
        crc = static_cast<uint16_t>(crc << 1);
        if (top ^ bit) crc ^= 0x8005;
    }
    return crc;
}

struct Analysis {
    std::vector<double> prototype;  // 512 taps
    double cos_table[32][64];
    // x is offset by 255.5 so it is never zero and the sinc needs no special centre case; a Hann
    // window tapers it over the 512 taps.
    Analysis() : prototype(512) {
        for (int n = 0; n < 512; ++n) {
            const double x = n - 255.5;
            const double fc = 1.0 / 128.0;  // half a subband
            const double sinc = std::sin(2 * M_PI * fc * x) / (M_PI * x);
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * (n + 0.5) / 512.0);
            prototype[static_cast<size_t>(n)] = sinc * window;
        }
        for (int k = 0; k < 32; ++k)
            for (int i = 0; i < 64; ++i) cos_table[k][i] = std::cos((2 * k + 1) * (i - 16) * M_PI / 64.0);
    }
    // Subband samples of the 32 new input samples ending at `history[511]`.
    void Run(const double* history, double* out) const {
        // Folds the windowed history into 64 sums of 8 taps spaced 64 apart, reading the history
        // backwards from the newest sample.
        double y[64] = {};
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 8; ++j)
                y[i] += prototype[static_cast<size_t>(i + 64 * j)] * history[511 - (i + 64 * j)];
        for (int k = 0; k < 32; ++k) {
            double s = 0;
            for (int i = 0; i < 64; ++i) s += cos_table[k][i] * y[i];
            out[k] = 2.0 * s;
        }
    }
};

}  // namespace

std::vector<uint8_t> EncodeLayer1(const std::vector<int16_t>& pcm, const Layer1Options& o) {
    // Rates of 32000 and above are MPEG-1; lower rates select the MPEG-2 table and ID bit.
    const bool mpeg1 = o.rate >= 32000;
    const int kbps = (mpeg1 ? kBitRatesMpeg1 : kBitRatesMpeg2)[o.bitrate_index];
    const int channels = o.channels;
    // Integer division drops a trailing partial frame; fewer than 384 samples per channel give an
    // empty stream.
    const size_t frames = pcm.size() / static_cast<size_t>(channels) / 384;
    const Analysis analysis;
    // One zeroed history per channel, kept across frames so the filter runs continuously.
    std::vector<std::vector<double>> history(static_cast<size_t>(channels), std::vector<double>(512, 0.0));
    std::vector<uint8_t> stream;
    // Mode 3 is single channel, 1 joint stereo and 0 stereo; a bound of 16 means subbands 16 to 31
    // carry one shared set of samples.
    const int mode = channels == 1 ? 3 : (o.joint_stereo ? 1 : 0);
    const int bound = mode == 1 ? 16 : 32;
    for (size_t f = 0; f < frames; ++f) {
        const bool pad = o.pad_alternate && (f & 1);
        // Size in 4-byte slots: at index 12 (384 kbps) and 44100 Hz, 12 * 384000 / 44100 truncates
        // to 104, so 416 bytes, or 420 when padded.
        const int frame_bytes = 4 * (12 * kbps * 1000 / o.rate) + (pad ? 4 : 0);
        // Subband samples [ch][block][sb].
        double s[2][12][32];
        for (int block = 0; block < 12; ++block) {
            for (int ch = 0; ch < channels; ++ch) {
                auto& h = history[static_cast<size_t>(ch)];
                // Rotating left by 32 drops the oldest samples and frees slots 480..511, keeping
                // history[511] the newest as Analysis::Run expects.
                std::rotate(h.begin(), h.begin() + 32, h.end());
                for (int i = 0; i < 32; ++i) {
                    // pcm is interleaved, so sample block*32+i of frame f for channel ch sits at
                    // its frame position times channels plus ch.
                    const size_t at =
                        ((f * 384 + static_cast<size_t>(block * 32 + i)) * static_cast<size_t>(channels)) +
                        static_cast<size_t>(ch);
                    h[static_cast<size_t>(480 + i)] = pcm[at] / 32768.0;
                }
                analysis.Run(h.data(), s[ch][block]);
            }
        }
        // Scale factors: the smallest step of 2^(1 - i/3) that covers the peak.
        int scf[2][32] = {};
        double peak[2][32] = {};
        for (int ch = 0; ch < channels; ++ch)
            for (int sb = 0; sb < 32; ++sb) {
                for (int b = 0; b < 12; ++b) peak[ch][sb] = std::max(peak[ch][sb], std::fabs(s[ch][b][sb]));
                // Searches down from 62 for the largest index whose step still covers the peak: a
                // peak of 0.5 needs 2^(1 - i/3) >= 0.5, giving 6; peaks above 2 stop at 0.
                int i = 62;
                while (i > 0 && std::exp2(1.0 - i / 3.0) < peak[ch][sb]) --i;
                scf[ch][sb] = i;
            }
        // Greedy allocation: one more bit per sample where the level is highest
        // above the quantization noise; the top subband stays empty.
        int alloc[2][32] = {};
        // 32 header bits, 16 CRC bits if enabled, and 4 allocation bits per coded slot; plain
        // stereo has 64 slots, so 288 bits and, at 416 bytes, a budget of 3040.
        const int side_bits = 32 + (o.crc ? 16 : 0) + 4 * (bound * channels + (32 - bound));
        int budget = frame_bytes * 8 - side_bits;
        for (;;) {
            int best_ch = -1, best_sb = -1;
            // Starting at 1e-4 leaves very quiet subbands without bits and ends the loop once
            // nothing beats it.
            double best = 1e-4;
            for (int sb = 0; sb < 31; ++sb) {
                for (int ch = 0; ch < channels; ++ch) {
                    // Above the bound channel 1 mirrors channel 0, so only channel 0 competes
                    // there.
                    if (sb >= bound && ch == 1) continue;
                    if (alloc[ch][sb] >= 14) continue;
                    // An empty subband is weighed by its full level, a coded one by its level
                    // divided by 2 to the power of its bits per sample.
                    const int nb = alloc[ch][sb] ? alloc[ch][sb] + 1 : 0;
                    const double level = peak[ch][sb] + (sb >= bound && channels == 2 ? peak[1][sb] : 0);
                    const double merit = level / std::exp2(nb);
                    if (merit > best) {
                        best = merit;
                        best_ch = ch;
                        best_sb = sb;
                    }
                }
            }
            if (best_ch < 0) break;
            const int shared = best_sb >= bound ? channels : 1;
            // The first bit of a subband costs 2 bits for each of 12 samples plus a 6-bit scale
            // factor per sharing channel; each later bit costs 12.
            int cost = alloc[best_ch][best_sb] ? 12 : 24 + 6 * shared;
            // Allocation stops at the first choice that does not fit, even if a cheaper one would.
            if (cost > budget) break;
            budget -= cost;
            // Code n means n + 1 bits per sample; 14 is the highest code used, giving 15 bits.
            alloc[best_ch][best_sb] = alloc[best_ch][best_sb] ? alloc[best_ch][best_sb] + 1 : 1;
            if (best_sb >= bound && channels == 2) alloc[1][best_sb] = alloc[0][best_sb];
        }
        BitWriter w;
        w.Put(0xFF, 8);
        // Sync, ID (1: MPEG-1), layer I (binary 11), protection bit (0: CRC).
        w.Put(0xF0u | (mpeg1 ? 0x08u : 0u) | 0x06u | (o.crc ? 0u : 1u), 8);
        w.Put(static_cast<uint32_t>(o.bitrate_index), 4);
        w.Put(static_cast<uint32_t>(RateIndex(o.rate)), 2);
        w.Put(pad ? 1 : 0, 1);
        w.Put(0, 1);
        w.Put(static_cast<uint32_t>(mode), 2);
        w.Put(mode == 1 ? 3 : 0, 2);
        w.Put(0, 1);
        w.Put(1, 1);
        w.Put(0, 2);
        // Zero placeholder, overwritten once the frame is complete.
        if (o.crc) w.Put(0, 16);
        // The CRC covers this allocation range as well as header bits 16 to 31.
        const size_t alloc_start = w.bits();
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) w.Put(static_cast<uint32_t>(alloc[ch][sb]), 4);
        const size_t alloc_end = w.bits();
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < channels; ++ch)
                if (alloc[ch][sb]) w.Put(static_cast<uint32_t>(scf[ch][sb]), 6);
        for (int b = 0; b < 12; ++b) {
            for (int sb = 0; sb < 32; ++sb) {
                for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
                    if (!alloc[ch][sb]) continue;
                    const int nb = alloc[ch][sb] + 1;
                    const int steps = (1 << nb) - 1;
                    double v = s[ch][b][sb] / std::exp2(1.0 - scf[ch][sb] / 3.0);
                    if (sb >= bound && channels == 2)
                        v = 0.5 * (s[0][b][sb] + s[1][b][sb]) / std::exp2(1.0 - scf[0][sb] / 3.0);
                    const int code =
                        std::clamp(static_cast<int>(std::lround((v * steps + steps - 1) / 2.0)), 0, steps - 1);
                    w.Put(static_cast<uint32_t>(code), nb);
                }
            }
        }
        auto& bytes = w.bytes();
        // Zero-fills the unused tail so each frame has exactly frame_bytes bytes.
        bytes.resize(static_cast<size_t>(frame_bytes), 0);
        if (o.crc) {
            uint16_t crc = Crc16(bytes, 16, 16);
            crc = Crc16(bytes, alloc_start, alloc_end - alloc_start, crc);
            bytes[4] = static_cast<uint8_t>(crc >> 8);
            bytes[5] = static_cast<uint8_t>(crc);
        }
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    return stream;
}

}  // namespace velmora::test
