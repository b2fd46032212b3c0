// Layers I and II: bit allocation, scale-factor selection, scale factors,
// sample dequantization and the polyphase synthesis.

#include <algorithm>
#include <cmath>

#include "decoder/bit_reader.h"
#include "decoder/decoder_state.h"

namespace velmora::decoder {
namespace {

// Quantization classes: number of steps, bits per code (per group of three
// for grouped classes) and whether three samples share one code.
struct QuantClass {
    int steps;
    // Bits read per sample, or per group of three samples when grouped: 3 steps in 5 bits holds
    // the 27 combinations.
    int bits;
    bool grouped;
};
constexpr QuantClass kClasses[17] = {
    {3, 5, true},      {5, 7, true},      {7, 3, false},      {9, 10, true},      {15, 4, false},     {31, 5, false},
    {63, 6, false},    {127, 7, false},   {255, 8, false},    {511, 9, false},    {1023, 10, false},  {2047, 11, false},
    {4095, 12, false}, {8191, 13, false}, {16383, 14, false}, {32767, 15, false}, {65535, 16, false},
};

// Allocation rows: the classes an allocation code selects (code 0: nothing).
struct AllocRow {
    // Width in bits of the allocation code read per subband, so only the first 2^nbal entries of
    // classes are reachable.
    int nbal;
    // Class index per allocation code; -1 marks an unallocated subband, whose samples are zeroed.
    int classes[16];
};
constexpr AllocRow kRowA = {4, {-1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
constexpr AllocRow kRowB = {4, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}};
constexpr AllocRow kRowC = {3, {-1, 0, 1, 2, 3, 4, 5, 16}};
constexpr AllocRow kRowD = {2, {-1, 0, 1, 16}};
constexpr AllocRow kRowE = {4, {-1, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
constexpr AllocRow kRowF = {3, {-1, 0, 1, 3, 4, 5, 6, 7}};
constexpr AllocRow kRowG = {2, {-1, 0, 1, 3}};
constexpr AllocRow kRowH = {4, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};

struct AllocTable {
    // Subbands that carry data; the rest are zeroed before synthesis.
    int sblimit;
    const AllocRow* rows[32];
};

// The single-letter shorthands keep the rows below short, and they are undefined right after the
// tables.
#define A &kRowA
#define B &kRowB
#define C &kRowC
#define D &kRowD
#define E &kRowE
#define F &kRowF
#define G &kRowG
#define H &kRowH
// High rates at 48 kHz and medium rates (table a), high rates at 44.1/32 kHz
// (b), low rates at 48/44.1 kHz (c) and at 32 kHz (d), and the low sampling
// frequencies of MPEG-2.
constexpr AllocTable kTableA = {27, {A, A, A, B, B, B, B, B, B, B, B, C, C, C, C, C, C, C, C, C, C, C, C, D, D, D, D}};
constexpr AllocTable kTableB = {
    30, {A, A, A, B, B, B, B, B, B, B, B, C, C, C, C, C, C, C, C, C, C, C, C, D, D, D, D, D, D, D}};
constexpr AllocTable kTableC = {8, {E, E, F, F, F, F, F, F}};
constexpr AllocTable kTableD = {12, {E, E, F, F, F, F, F, F, F, F, F, F}};
constexpr AllocTable kTableLsf = {
    30, {H, H, H, H, F, F, F, F, F, F, F, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G}};
#undef A
#undef B
#undef C
#undef D
#undef E
#undef F
#undef G
#undef H

struct Layer12Tables {
    float scalefactor[64];  // 2^(1 - i/3); 63 is not a valid index and decodes small
};

const Layer12Tables& Tables12() {
    // Built once on first use; in C++11 the initialisation of a function-local static is
    // thread-safe.
    static const Layer12Tables t = [] {
        Layer12Tables v{};
        // Index 0 gives 2.0, index 3 gives 1.0 and index 6 gives 0.5.
        for (int i = 0; i < 64; ++i) v.scalefactor[i] = static_cast<float>(std::exp2(1.0 - i / 3.0));
        return v;
    }();
    return t;
}

// Uniform dequantization of code c of a class with `steps` levels.
inline float Dequantise(int code, int steps) {
    // Codes map symmetrically around zero: with 3 steps, codes 0, 1 and 2 give -2/3, 0 and 2/3.
    return static_cast<float>(2 * code + 1 - steps) / static_cast<float>(steps);
}

int JointStereoBound(const MpegHeader& h, int subbands) {
    if (h.mode != kModeJointStereo) return subbands;
    // Subbands below the bound carry separate channels. mode_extension 0 gives 4 and 3 gives 16,
    // capped by the table's subband count.
    return std::min(4 * (h.mode_extension + 1), subbands);
}

const AllocTable& SelectTable(const MpegHeader& h, int frame_bytes, int channels) {
    if (IsLowSamplingFrequency(h)) return kTableLsf;
    int kbps = BitRateKbps(h);
    // Free format has no bit-rate index, so the rate comes from the frame length: 418 bytes at
    // 44100 Hz gives 418*44100/144000 = 128 kbps.
    if (kbps == 0) kbps = frame_bytes * SampleRate(h) / 144000;  // free format
    const int per_channel = kbps / channels;
    const int rate = SampleRate(h);
    // The rate per channel picks the table. 128 kbps stereo at 44.1 kHz is 64 per channel and
    // takes table A; 192 kbps gives 96 and table B; 64 kbps gives 32 and table C, or D at 32 kHz.
    if ((rate == 48000 && per_channel >= 56) || (per_channel >= 56 && per_channel <= 80)) return kTableA;
    if (rate != 48000 && per_channel >= 96) return kTableB;
    if (rate != 32000 && per_channel <= 48) return kTableC;
    if (per_channel <= 48) return kTableD;
    return kTableA;
}

// Layers I and II read the same header; the CRC word is skipped unchecked.
BitReader StartPayload(const MpegHeader& h, const uint8_t* frame, int frame_bytes) {
    BitReader br(frame, static_cast<size_t>(frame_bytes), 32);
    // Reading starts after the 32-bit header; protection_bit 0 means a 16-bit CRC follows it.
    if (h.protection_bit == 0) br.Skip(16);
    return br;
}

void Synthesise(DecoderState& s, int blocks, int16_t* pcm, int block_offset) {
    // Each block yields 32 interleaved samples per channel, so the output of block n starts at
    // n*32*channels in pcm.
    SynthesiseBlocks(s.synthesis, s.subband_samples[0], s.channels == 2 ? s.subband_samples[1] : nullptr, blocks,
                     s.subband_limit, pcm + block_offset * 32 * s.channels);
}

}  // namespace

bool DecodeLayer1Frame(DecoderState& s, const MpegHeader& h, const uint8_t* frame, int frame_bytes, int16_t* pcm) {
    const Layer12Tables& t = Tables12();
    // Bytes past frame_bytes read as zero bits, so a short frame still decodes without reading
    // beyond its range.
    BitReader br = StartPayload(h, frame, frame_bytes);
    const int channels = s.channels;
    const int bound = JointStereoBound(h, 32);
    int alloc[2][32] = {};
    int scale[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) alloc[ch][sb] = static_cast<int>(br.Read(4));
        } else {
            alloc[0][sb] = alloc[1][sb] = static_cast<int>(br.Read(4));
        }
    }
    // Allocation 15 is forbidden; it decodes as an unused subband.
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb)
            if (alloc[ch][sb] == 15) alloc[ch][sb] = 0;
    // Scale factors are read only for allocated subbands, subband by subband, with the channels
    // inside.
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (alloc[ch][sb]) scale[ch][sb] = static_cast<int>(br.Read(6));
    // Twelve blocks of one sample per subband make 384 samples per channel; they fill slots 0..2
    // and are synthesised three at a time.
    for (int block = 0; block < 12; ++block) {
        const int slot = block % 3;
        for (int sb = 0; sb < 32; ++sb) {
            int shared_code = 0;
            for (int ch = 0; ch < channels; ++ch) {
                int bits = alloc[ch][sb];
                if (!bits) {
                    s.subband_samples[ch][slot][sb] = 0.0f;
                    continue;
                }
                // Allocation n means n+1 bits per sample and 2^(n+1)-1 steps, so n=3 reads 4 bits
                // over 15 steps.
                ++bits;
                int code;
                if (sb < bound || ch == 0) {
                    code = static_cast<int>(br.Read(static_cast<unsigned>(bits)));
                    shared_code = code;
                } else {
                    code = shared_code;  // above the bound both channels share the sample
                }
                s.subband_samples[ch][slot][sb] = Dequantise(code, (1 << bits) - 1) * t.scalefactor[scale[ch][sb]];
            }
        }
        // At slot 2 the three buffered blocks are output from output block block-2, for example
        // blocks 9..11 when block is 11.
        if (slot == 2) Synthesise(s, 3, pcm, block - 2);
    }
    return true;
}

bool DecodeLayer2Frame(DecoderState& s, const MpegHeader& h, const uint8_t* frame, int frame_bytes, int16_t* pcm) {
    const Layer12Tables& t = Tables12();
    BitReader br = StartPayload(h, frame, frame_bytes);
    const int channels = s.channels;
    const AllocTable& table = SelectTable(h, frame_bytes, channels);
    const int sblimit = table.sblimit;
    const int bound = JointStereoBound(h, sblimit);
    int klass[2][32];
    int scfsi[2][32] = {};
    int scale[2][32][3] = {};
    // -1 marks no allocation, which also covers every subband at or above sblimit.
    for (int ch = 0; ch < 2; ++ch) std::fill(klass[ch], klass[ch] + 32, -1);
    for (int sb = 0; sb < sblimit; ++sb) {
        const AllocRow& row = *table.rows[sb];
        if (sb < bound) {
            // The nbal-bit code indexes row.classes, so code 0 always yields -1 and leaves the
            // subband empty.
            for (int ch = 0; ch < channels; ++ch) klass[ch][sb] = row.classes[br.Read(static_cast<unsigned>(row.nbal))];
        } else {
            klass[0][sb] = klass[1][sb] = row.classes[br.Read(static_cast<unsigned>(row.nbal))];
        }
    }
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (klass[ch][sb] >= 0) scfsi[ch][sb] = static_cast<int>(br.Read(2));
    for (int sb = 0; sb < sblimit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (klass[ch][sb] < 0) continue;
            int* sf = scale[ch][sb];
            // Each scale factor is 6 bits. 0 sends three; 1 shares the first two; 2 uses one for
            // all three; 3 shares the last two.
            switch (scfsi[ch][sb]) {
            case 0:
                sf[0] = static_cast<int>(br.Read(6));
                sf[1] = static_cast<int>(br.Read(6));
                sf[2] = static_cast<int>(br.Read(6));
                break;
            case 1:
                sf[0] = sf[1] = static_cast<int>(br.Read(6));
                sf[2] = static_cast<int>(br.Read(6));
                break;
            case 2:
                sf[0] = sf[1] = sf[2] = static_cast<int>(br.Read(6));
                break;
            default:
                sf[0] = static_cast<int>(br.Read(6));
                sf[1] = sf[2] = static_cast<int>(br.Read(6));
                break;
            }
        }
    }
    // Twelve granules of three samples per subband make 1152 samples per channel. Granules 0..3
    // use scale factor 0, 4..7 use factor 1 and 8..11 use factor 2.
    for (int granule = 0; granule < 12; ++granule) {
        const int part = granule / 4;
        for (int sb = 0; sb < 32; ++sb) {
            // Declared outside the channel loop, so the right channel above the bound still sees
            // the codes read for the left.
            int codes[3] = {0, 0, 0};
            for (int ch = 0; ch < channels; ++ch) {
                const int k = sb < sblimit ? klass[ch][sb] : -1;
                if (k < 0) {
                    for (int i = 0; i < 3; ++i) s.subband_samples[ch][i][sb] = 0.0f;
                    continue;
                }
                const QuantClass& q = kClasses[k];
                if (sb < bound || ch == 0) {
                    if (q.grouped) {
                        int code = static_cast<int>(br.Read(static_cast<unsigned>(q.bits)));
                        for (int i = 0; i < 3; ++i) {
                            // A grouped code holds three samples in base steps, least significant
                            // first: with 3 steps, code 5 gives 2, 1, 0.
                            codes[i] = code % q.steps;
                            code /= q.steps;
                        }
                    } else {
                        for (int i = 0; i < 3; ++i) codes[i] = static_cast<int>(br.Read(static_cast<unsigned>(q.bits)));
                    }
                }
                // Above the bound the right channel reuses the left channel's codes.
                const float factor = t.scalefactor[scale[ch][sb][part]];
                for (int i = 0; i < 3; ++i) s.subband_samples[ch][i][sb] = Dequantise(codes[i], q.steps) * factor;
            }
        }
        // Each granule outputs three blocks, starting at output block granule*3.
        Synthesise(s, 3, pcm, granule * 3);
    }
    return true;
}

}  // namespace velmora::decoder
