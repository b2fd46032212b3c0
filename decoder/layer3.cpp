// Layer III frame decoding: side information, bit reservoir, scale factors,
// Huffman decoding, requantization, stereo processing, reordering, alias
// reduction, hybrid filterbank (IMDCT, overlap-add, frequency inversion) and
// the polyphase synthesis.

#include <algorithm>
#include <array>
#include <cstring>

#include "decoder/bit_reader.h"
#include "decoder/decoder_state.h"
#include "decoder/layer3_tables.h"
#include "decoder/simd.h"

namespace velmora::decoder {
namespace {

// Bit widths (slen1, slen2) of the MPEG-1 scale factors, indexed by the 4-bit scalefac_compress.
// slen1 covers long bands 0..10 or short bands 0..5, and slen2 covers the bands above. Example:
// value 9 gives 2 bits to both.
constexpr int kSlen[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {1, 3},
                              {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};

// Scale factors per partition in the low-sampling-frequency extension, by
// [compression table][block kind: long, short, mixed][partition].
constexpr int kLsfBandCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Per-frame facts derived from the header in DecodeLayer3Frame and passed read-only to side-info
// parsing, scale factor reading, stereo processing and granule decoding.
struct FrameLayout {
    // Low-sampling-frequency extension: one granule per frame, a 9-bit scalefac_compress, no
    // scfsi, and a preflag derived from the scale factor layout.
    bool lsf = false;
    int channels = 2;
    int granules = 2;
    bool ms_stereo = false;
    // Both stereo flags stay false unless the header mode is joint stereo.
    bool intensity_stereo = false;
};

// Only window-switched granules read a block type, so a granule without switching always counts as
// long.
bool IsShort(const Layer3Granule& g) { return g.window_switching_flag && g.block_type == 2; }

// ---- side information ----------------------------------------------------

void ReadGranule(BitReader& br, bool lsf, Layer3Granule& g) {
    // Resetting first clears the fields that only one branch reads (block_type, mixed_block_flag,
    // subblock_gain, the third table_select, preflag under LSF), so values from the previous frame
    // never reach this granule.
    g = Layer3Granule{};
    g.part2_3_length = static_cast<int>(br.Read(12));
    // Capped at 288 pairs, which are 576 lines, so the pair count cannot drive Huffman decoding
    // past the line buffer.
    g.big_values = std::min(static_cast<int>(br.Read(9)), 288);
    g.global_gain = static_cast<int>(br.Read(8));
    // LSF uses 9 bits, which ReadScalefactorsLsf splits into bit widths and a partition table.
    g.scalefac_compress = static_cast<int>(br.Read(lsf ? 9 : 4));
    g.window_switching_flag = static_cast<int>(br.Read(1));
    if (g.window_switching_flag) {
        g.block_type = static_cast<int>(br.Read(2));
        g.mixed_block_flag = static_cast<int>(br.Read(1));
        for (int r = 0; r < 2; ++r) g.table_select[r] = static_cast<int>(br.Read(5));
        for (int w = 0; w < 3; ++w) g.subblock_gain[w] = static_cast<int>(br.Read(3));
        // Switched blocks do not read region sizes; DecodeHuffman takes their region boundaries
        // from the band tables instead.
        g.region0_count = (g.block_type == 2 && !g.mixed_block_flag) ? 8 : 7;
        g.region1_count = 36;  // the rest of the big values
    } else {
        // Long granules carry three Huffman tables, one per region, and explicit region sizes
        // counted in bands.
        for (int r = 0; r < 3; ++r) g.table_select[r] = static_cast<int>(br.Read(5));
        g.region0_count = static_cast<int>(br.Read(4));
        g.region1_count = static_cast<int>(br.Read(3));
    }
    // LSF has no preflag bit; ReadScalefactorsLsf sets it from scalefac_compress.
    if (!lsf) g.preflag = static_cast<int>(br.Read(1));
    g.scalefac_scale = static_cast<int>(br.Read(1));
    g.count1table_select = static_cast<int>(br.Read(1));
}

// Side information sizes in bytes: LSF takes 9 for mono and 17 for stereo, MPEG-1 takes 17 and 32.
// DecodeLayer3Frame subtracts these to find the main data length.
int SideInfoBytes(const FrameLayout& f) {
    if (f.lsf) return f.channels == 1 ? 9 : 17;
    return f.channels == 1 ? 17 : 32;
}

void ReadSideInfo(BitReader& br, const FrameLayout& f, Layer3SideInfo& side) {
    if (f.lsf) {
        side.main_data_begin = static_cast<int>(br.Read(8));
        // LSF: an 8-bit main_data_begin, then 1 (mono) or 2 private bits.
        br.Skip(f.channels == 1 ? 1 : 2);
    } else {
        side.main_data_begin = static_cast<int>(br.Read(9));
        // MPEG-1: a 9-bit main_data_begin, then 5 or 3 private bits.
        br.Skip(f.channels == 1 ? 5 : 3);
        // One scfsi bit per scale factor group; it tells granule 1 to reuse granule 0's values for
        // that group (see ReadScalefactorsMpeg1).
        for (int ch = 0; ch < f.channels; ++ch)
            for (int b = 0; b < 4; ++b) side.scfsi[ch][b] = static_cast<int>(br.Read(1));
    }
    // Granule-major order: all channels of granule 0, then all channels of granule 1.
    for (int gr = 0; gr < f.granules; ++gr)
        for (int ch = 0; ch < f.channels; ++ch) ReadGranule(br, f.lsf, side.granules[gr][ch]);
}

// ---- scale factors -------------------------------------------------------

void ReadScalefactorsMpeg1(BitReader& br, const Layer3Granule& g, const int scfsi[4], int gr, Layer3Scalefactors& sf) {
    // For short blocks slen1 covers short bands 0..5 and slen2 bands 6..11. Each band holds three
    // values, one per window.
    const int slen1 = kSlen[g.scalefac_compress][0];
    const int slen2 = kSlen[g.scalefac_compress][1];
    if (IsShort(g)) {
        int first_short = 0;
        // Mixed blocks read 8 long bands with slen1, then short bands from 3 on, because the long
        // part stands in for short bands 0..2.
        if (g.mixed_block_flag) {
            for (int b = 0; b < 8; ++b) sf.long_sf[b] = static_cast<int>(br.Read(slen1));
            first_short = 3;
        }
        for (int b = first_short; b < 12; ++b)
            for (int w = 0; w < 3; ++w) sf.short_sf[b][w] = static_cast<int>(br.Read(b < 6 ? slen1 : slen2));
        // Band 12 has no transmitted scale factor; zero leaves it with only the global and
        // subblock gains.
        for (int w = 0; w < 3; ++w) sf.short_sf[12][w] = 0;
        return;
    }
    // The 21 long bands split into four scfsi groups: 0..5, 6..10, 11..15 and 16..20.
    constexpr int kGroupStart[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        // Skipping leaves sf.long_sf as granule 0 left it. This needs the same Layer3Scalefactors
        // for both granules of a channel, with granule 0 decoded first.
        if (gr == 1 && scfsi[group]) continue;  // reused from the first granule
        const int slen = group < 2 ? slen1 : slen2;
        for (int b = kGroupStart[group]; b < kGroupStart[group + 1]; ++b)
            sf.long_sf[b] = static_cast<int>(br.Read(slen));
    }
    // Band 21 has no scale factor of its own.
    sf.long_sf[21] = 0;
}

void ReadScalefactorsLsf(BitReader& br, Layer3Granule& g, bool intensity_right, Layer3Scalefactors& sf) {
    int slen[4] = {0, 0, 0, 0};
    int table = 0;
    const int sfc = g.scalefac_compress;
    // Cleared first; only the third layout (scalefac_compress of 500 and up) sets it.
    g.preflag = 0;
    if (!intensity_right) {
        // Example: sfc 300 gives 300>>4 = 18, so slen 3 and 3; then 300&15 = 12 gives slen 3 and
        // 0.
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5;
            slen[1] = (sfc >> 4) % 5;
            slen[2] = (sfc & 15) >> 2;
            slen[3] = sfc & 3;
            table = 0;
        } else if (sfc < 500) {
            const int s = sfc - 400;
            slen[0] = (s >> 2) / 5;
            slen[1] = (s >> 2) % 5;
            slen[2] = s & 3;
            table = 1;
        } else {
            const int s = sfc - 500;
            slen[0] = s / 3;
            slen[1] = s % 3;
            g.preflag = 1;
            table = 2;
        }
    } else {
        // The low bit selects the lsf_is_factor row used by IntensityFactors; the remaining bits
        // pick the partition layout.
        sf.intensity_scale = sfc & 1;
        const int isc = sfc >> 1;
        // Example: isc 100 gives slen 100/36 = 2, then 28/6 = 4 and 28%6 = 4.
        if (isc < 180) {
            slen[0] = isc / 36;
            slen[1] = (isc % 36) / 6;
            slen[2] = (isc % 36) % 6;
            table = 3;
        } else if (isc < 244) {
            const int s = isc - 180;
            slen[0] = (s & 63) >> 4;
            slen[1] = (s & 15) >> 2;
            slen[2] = s & 3;
            table = 4;
        } else {
            const int s = isc - 244;
            slen[0] = s / 3;
            slen[1] = s % 3;
            table = 5;
        }
    }
    // 0 long, 1 short, 2 mixed, matching the middle index of kLsfBandCounts.
    const int kind = IsShort(g) ? (g.mixed_block_flag ? 2 : 1) : 0;
    // Values are gathered partition by partition into one flat list before being spread over
    // bands, because partitions do not line up with bands. Each value's maximum is all ones of its
    // width (slen 3 gives 7), which the stereo code treats as the illegal intensity position.
    int values[40] = {};
    int maxima[40] = {};
    int n = 0;
    for (int p = 0; p < 4; ++p) {
        // n < 40 keeps the reads inside the flat arrays.
        for (int i = 0; i < kLsfBandCounts[table][kind][p] && n < 40; ++i, ++n) {
            values[n] = static_cast<int>(br.Read(slen[p]));
            maxima[n] = (1 << slen[p]) - 1;
        }
    }
    int at = 0;
    if (kind == 0) {
        for (int b = 0; b < 21; ++b, ++at) {
            sf.long_sf[b] = values[at];
            sf.long_max[b] = maxima[at];
        }
        sf.long_sf[21] = 0;
        sf.long_max[21] = sf.long_max[20];
        return;
    }
    int first_short = 0;
    if (kind == 2) {
        // Mixed: the first 6 values are long bands 0..5, matching MixedLongBands(true); short
        // bands follow from 3.
        for (int b = 0; b < 6; ++b, ++at) {
            sf.long_sf[b] = values[at];
            sf.long_max[b] = maxima[at];
        }
        first_short = 3;
    }
    for (int b = first_short; b < 12; ++b) {
        for (int w = 0; w < 3; ++w, ++at) sf.short_sf[b][w] = values[at];
        // A short band keeps one maximum, taken from the width its last window value was read
        // with.
        sf.short_max[b] = maxima[at - 1];
    }
    for (int w = 0; w < 3; ++w) sf.short_sf[12][w] = 0;
    sf.short_max[12] = sf.short_max[11];
}

// ---- Huffman decoding ----------------------------------------------------

// Looks up the code at the front of `bits`; returns its value and sets its
// length.
inline uint32_t LookupSymbol(uint64_t bits, const HuffmanLookup& table, int& length) {
    // Entry layout as decoded here: bits 0..7 hold the value and bits 8..12 the code length. A
    // kHuffLink entry instead points into a second-level table, with its offset in bits 0..19 and
    // its index width in bits 20..24. The first level is indexed by the top first_bits of the
    // window, the second by the bits after those.
    uint32_t e = table.entries[bits >> (64 - table.first_bits)];
    if (e & kHuffLink) {
        const int sub_bits = static_cast<int>((e >> 20) & 31);
        e = table.entries[(e & 0xFFFFF) + ((bits << table.first_bits) >> (64 - sub_bits))];
    }
    length = static_cast<int>((e >> 8) & 31);
    // Big-value tables pack x in the high nibble and y in the low one (see DecodeHuffman).
    return e & 0xFF;
}

// Values of a count-1 quadruple by its 4-bit pattern and the next 4 bits,
// whose leading bits are the signs of its nonzero values.
struct Quadruple {
    // value[k] is the k-th line's value; sign_bits counts the sign bits the quadruple consumes.
    int value[4];
    uint8_t sign_bits;
};

// Built at compile time from all 16 patterns and all 16 following 4-bit groups. Sign bits are
// taken from the top, in order of the nonzero values. Example: pattern 1010 with sign group 01xx
// gives values {1, 0, -1, 0} and sign_bits 2.
constexpr std::array<Quadruple, 256> BuildQuadruples() {
    std::array<Quadruple, 256> table{};
    for (int pattern = 0; pattern < 16; ++pattern) {
        for (int signs = 0; signs < 16; ++signs) {
            Quadruple& quad = table[static_cast<size_t>(pattern << 4 | signs)];
            int used = 0;
            for (int k = 0; k < 4; ++k) {
                if (((pattern >> (3 - k)) & 1) == 0) continue;
                quad.value[k] = ((signs >> (3 - used)) & 1) ? -1 : 1;
                ++used;
            }
            quad.sign_bits = static_cast<uint8_t>(used);
        }
    }
    return table;
}
constexpr std::array<Quadruple, 256> kQuadruples = BuildQuadruples();

// Decodes the big-value and count-1 regions into q; returns the number of
// lines up to the last nonzero one.
int DecodeHuffman(BitReader& br, const Layer3Granule& g, const BandTable& bands, size_t end_bit, const Layer3Tables& t,
                  int* q) {
    // Line ranges of the three big-value regions; each region decodes with its own table_select.
    int region_end[3];
    const int big_end = g.big_values * 2;
    if (g.window_switching_flag) {
        // Switched blocks end region 0 at short band 3 (three windows wide) or at long band 8.
        // Region 1 runs to the end of the granule, so region 2 receives none of the big values.
        region_end[0] = g.block_type == 2 ? 3 * bands.short_start[3] : bands.long_start[8];
        region_end[1] = kGranuleLines;
    } else {
        // Example: region0_count 7 and region1_count 3 end region 0 at long_start[8] and region 1
        // at long_start[12]. The cap at index 22 keeps any count inside the table.
        region_end[0] = bands.long_start[std::min(g.region0_count + 1, 22)];
        region_end[1] = bands.long_start[std::min(g.region0_count + g.region1_count + 2, 22)];
    }
    region_end[2] = kGranuleLines;
    BitWindow window(br);
    int i = 0;
    for (int r = 0; r < 3; ++r) {
        // max keeps end from falling below lines already decoded when region bounds are out of
        // order; min stops at the big-value count.
        const int end = std::min(std::max(region_end[r], i), big_end);
        const HuffmanLookup& table = t.big_values[g.table_select[r]];
        // A table without entries codes nothing: its lines decode as zeros without reading any
        // bits.
        if (table.entries == nullptr) {
            for (; i < end; ++i) q[i] = 0;
            continue;
        }
        const int linbits = table.linbits;
        // Two lines per code. big_end is even, so a pair never passes it.
        for (; i < end; i += 2) {
            // A code takes at most 19 bits; the escape and sign bits after
            // it at most 2 x (13 + 1).
            window.Ensure(19);
            int length = 0;
            const uint32_t v = LookupSymbol(window.bits(), table, length);
            window.Consume(length);
            // Up to 28 bits cover two escapes plus two signs; without linbits only the 2 sign bits
            // are needed. All are read from one snapshot of the window and consumed together.
            window.Ensure(linbits ? 28 : 2);
            const uint64_t bits = window.bits();
            int used = 0;
            int x = static_cast<int>(v >> 4), y = static_cast<int>(v & 15);
            // 15 is the escape value: linbits further bits are added, so x can reach 15 +
            // 2^linbits - 1 before its sign.
            if (x == 15 && linbits) {
                x += static_cast<int>((bits << used) >> (64 - linbits));
                used += linbits;
            }
            // A sign bit follows only a nonzero magnitude.
            if (x) {
                if ((bits << used) >> 63) x = -x;
                ++used;
            }
            if (y == 15 && linbits) {
                y += static_cast<int>((bits << used) >> (64 - linbits));
                used += linbits;
            }
            if (y) {
                if ((bits << used) >> 63) y = -y;
                ++used;
            }
            window.Consume(used);
            q[i] = x;
            q[i + 1] = y;
        }
    }
    // Count-1 region: quadruples of -1, 0, 1 until the granule's bits are used.
    while (i + 4 <= kGranuleLines && window.position() < end_bit) {
        // A code of at most 6 bits, then one sign bit for each nonzero value.
        window.Ensure(10);
        // Table B (count1table_select 1) codes every pattern in 4 bits as its inverse, so the
        // length stays 4. Table A comes from the lookup, which sets the length.
        int length = 4;
        const uint32_t v = g.count1table_select ? ~static_cast<uint32_t>(window.bits() >> 60) & 15
                                                : LookupSymbol(window.bits(), t.count1_a, length);
        // The four bits after the code complete the index; the leading sign_bits of them are the
        // signs.
        const Quadruple& quad = kQuadruples[v << 4 | static_cast<uint32_t>((window.bits() << length) >> 60)];
        std::memcpy(q + i, quad.value, sizeof(quad.value));
        window.Consume(length + quad.sign_bits);
        i += 4;
    }
    window.Finish();
    // A quadruple that ran past the granule's end belongs to no line.
    if (br.position() > end_bit && i > big_end) i -= 4;
    for (int k = i; k < kGranuleLines; ++k) q[k] = 0;
    while (i > 0 && q[i - 1] == 0) --i;
    // Trailing zeros are trimmed, so the result can fall below big_end; an all-zero granule
    // returns 0.
    return i;
}

// ---- requantization ------------------------------------------------------

// xr = sign(q) |q|^(4/3) gain over [begin, end).
void ScaleLinesPlain(const int* q, float* xr, int begin, int end, float gain, const Layer3Tables& t) {
    // Magnitudes above kPow43Max are clamped to the table's last entry.
    for (int i = begin; i < end; ++i) {
        const int v = q[i];
        const int a = std::min(v < 0 ? -v : v, kPow43Max);
        const float m = t.pow43[a] * gain;
        xr[i] = v < 0 ? -m : m;
    }
}

#if VELMORA_X86_SIMD
// Eight lines at a time: the power table is gathered by magnitude and the
// sign of q carried over to the product.
VELMORA_TARGET_AVX2_FMA
void ScaleLinesAvx2(const int* q, float* xr, int begin, int end, float gain, const Layer3Tables& t) {
    const __m256 g = _mm256_set1_ps(gain);
    const __m256i top = _mm256_set1_epi32(kPow43Max);
    const __m256i sign_bit = _mm256_set1_epi32(INT32_MIN);
    int i = begin;
    for (; i + 8 <= end; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
        // The unsigned minimum after abs caps magnitudes at kPow43Max, as the plain loop does.
        const __m256i a = _mm256_min_epu32(_mm256_abs_epi32(v), top);
        const __m256 m = _mm256_mul_ps(_mm256_i32gather_ps(t.pow43, a, 4), g);
        // Masking q with the sign bit and XOR-ing it onto the positive product gives -m for
        // negative q without a branch.
        const __m256 sign = _mm256_castsi256_ps(_mm256_and_si256(v, sign_bit));
        _mm256_storeu_ps(xr + i, _mm256_xor_ps(m, sign));
    }
    // The remaining fewer than eight lines go through the plain loop.
    ScaleLinesPlain(q, xr, i, end, gain, t);
}
#endif

inline void ScaleLines(const int* q, float* xr, int begin, int end, float gain, const Layer3Tables& t) {
#if VELMORA_X86_SIMD
    // The path is picked on the first call and kept in a function-local static; the second path
    // reuses the plain loop.
    static const auto scale = ForChosenPath(ScaleLinesPlain, ScaleLinesPlain, ScaleLinesAvx2);
#else
    static const auto scale = ScaleLinesPlain;
#endif
    scale(q, xr, begin, end, gain, t);
}

inline float Gain(const Layer3Tables& t, int quarter_steps) {
    // quarter_steps + kGainOffset indexes the gain table; gains outside it are clamped to its
    // first or last entry rather than read out of range.
    return t.gain[std::clamp(quarter_steps + kGainOffset, 0, 511)];
}

// Switch point of mixed blocks: long bands below it, short bands from band 3.
int MixedLongBands(bool lsf) { return lsf ? 6 : 8; }

void Requantize(const Layer3Granule& g, const Layer3Scalefactors& sf, const BandTable& bands, bool lsf, const int* q,
                int nonzero, float* xr, const Layer3Tables& t) {
    // Gains are counted in quarter steps relative to global gain 210. A scale factor unit is 2
    // quarter steps, or 4 with scalefac_scale, and a subblock_gain unit is 8. Example: global_gain
    // 200, scalefac_scale 0 and a long scale factor of 3 without preflag give 200 - 210 - 2*3 =
    // -16.
    const int base = g.global_gain - 210;
    const int shift = g.scalefac_scale ? 4 : 2;
    // Zeroing first lets the loops return at the first band at or past nonzero.
    std::fill(xr, xr + kGranuleLines, 0.0f);
    int long_bands = 22;
    int first_short = 13;
    if (IsShort(g)) {
        // Mixed blocks have long bands 0..5 (LSF) or 0..7 (MPEG-1), pure short blocks none; long
        // blocks use all 22 long bands and no short ones.
        long_bands = g.mixed_block_flag ? MixedLongBands(lsf) : 0;
        first_short = g.mixed_block_flag ? 3 : 0;
    }
    for (int b = 0; b < long_bands; ++b) {
        const int begin = bands.long_start[b];
        // Band starts rise, so every later band also lies above nonzero and is already zero.
        if (begin >= nonzero) return;
        const int end = std::min(bands.long_start[b + 1], nonzero);
        const int steps = base - shift * (sf.long_sf[b] + (g.preflag ? kPretab[b] : 0));
        ScaleLines(q, xr, begin, end, Gain(t, steps), t);
    }
    for (int b = first_short; b < 13; ++b) {
        const int width = bands.short_start[b + 1] - bands.short_start[b];
        for (int w = 0; w < 3; ++w) {
            const int begin = 3 * bands.short_start[b] + w * width;
            if (begin >= nonzero) return;
            const int end = std::min(begin + width, nonzero);
            const int steps = base - 8 * g.subblock_gain[w] - shift * sf.short_sf[b][w];
            ScaleLines(q, xr, begin, end, Gain(t, steps), t);
        }
    }
}

// ---- stereo processing ---------------------------------------------------

constexpr float kInvSqrt2 = 0.70710678118654752f;

// Converts mid/side to left/right in place, scaled by 1/sqrt(2).
void MidSide(float* l, float* r, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const float m = l[i], s = r[i];
        l[i] = (m + s) * kInvSqrt2;
        r[i] = (m - s) * kInvSqrt2;
    }
}

// Intensity band: the left channel carries the signal, split by the position.
// Returns false for the illegal position, which leaves the band as it is.
bool IntensityFactors(const Layer3Tables& t, bool lsf, int position, int illegal, int scale, float& kl, float& kr) {
    // MPEG-1 positions 0..6 index the ratio tables, and any position above 6 is rejected as well.
    if (position == illegal) return false;
    if (!lsf) {
        if (position > 6) return false;
        kl = t.is_ratio_left[position];
        kr = t.is_ratio_right[position];
        return true;
    }
    // LSF positions are capped at 31. An odd position scales the left channel and an even one the
    // right. Example: position 3 gives kl = lsf_is_factor[scale][2] and kr = 1; position 4 gives
    // kl = 1 and kr = lsf_is_factor[scale][2].
    const int p = std::min(position, 31);
    if (p == 0) {
        kl = kr = 1.0f;
    } else if (p & 1) {
        kl = t.lsf_is_factor[scale][(p + 1) / 2];
        kr = 1.0f;
    } else {
        kl = 1.0f;
        kr = t.lsf_is_factor[scale][p / 2];
    }
    return true;
}

// Intensity takes precedence over mid/side within a band; with neither flag set the band is left
// unchanged.
void StereoBand(float* l, float* r, int begin, int end, bool ms, bool intensity, float kl, float kr) {
    if (intensity) {
        for (int i = begin; i < end; ++i) {
            const float v = l[i];
            l[i] = v * kl;
            r[i] = v * kr;
        }
    } else if (ms) {
        MidSide(l, r, begin, end);
    }
}

// Highest short band (exclusive) of window w that holds a nonzero value.
int ShortBandsInUse(const int* q, const BandTable& bands, int w, int first_band) {
    // Starting at first_band means a window with no nonzero short line reports first_band, so all
    // its short bands become intensity candidates. Example: a last nonzero value of window 1 in
    // band 5 gives 6.
    int used = first_band;
    for (int b = first_band; b < 13; ++b) {
        const int width = bands.short_start[b + 1] - bands.short_start[b];
        const int begin = 3 * bands.short_start[b] + w * width;
        for (int i = begin; i < begin + width; ++i)
            if (q[i] != 0) {
                used = b + 1;
                break;
            }
    }
    return used;
}

void ProcessStereo(DecoderState& s, const FrameLayout& f, const Layer3Granule& right_granule, const BandTable& bands,
                   const Layer3Tables& t) {
    // Intensity positions and the band where intensity starts come from the right channel's scale
    // factors and quantised values.
    float* l = s.spectrum[0];
    float* r = s.spectrum[1];
    // Both channels are processed up to the longer nonzero run, because mid/side mixes them line
    // by line.
    const int lines = std::max(s.nonzero_lines[0], s.nonzero_lines[1]);
    s.nonzero_lines[0] = s.nonzero_lines[1] = lines;
    if (!f.intensity_stereo) {
        if (f.ms_stereo) MidSide(l, r, 0, lines);
        return;
    }
    const Layer3Scalefactors& sf = s.scalefactors[1];
    const int* q = s.quantised[1];
    // MPEG-1 treats position 7 as illegal; LSF uses the band's all-ones maximum from
    // ReadScalefactorsLsf.
    const int illegal_mpeg1 = 7;
    // Handles long bands 0..band_count-1. Bands from first_intensity_band on use intensity where
    // the position is legal; the others use mid/side if it is enabled.
    auto long_part = [&](int band_count, int first_intensity_band) {
        for (int b = 0; b < band_count; ++b) {
            const int begin = bands.long_start[b], end = bands.long_start[b + 1];
            float kl = 1, kr = 1;
            bool intensity = false;
            if (b >= first_intensity_band) {
                // Band 21 has no position of its own and uses band 20's.
                const int src = std::min(b, 20);
                intensity = IntensityFactors(t, f.lsf, sf.long_sf[src], f.lsf ? sf.long_max[src] : illegal_mpeg1,
                                             sf.intensity_scale, kl, kr);
            }
            StereoBand(l, r, begin, end, f.ms_stereo, intensity, kl, kr);
        }
    };
    if (!IsShort(right_granule)) {
        // First band above the right channel's last nonzero line.
        int right_end = 0;
        for (int i = kGranuleLines - 1; i >= 0; --i)
            if (q[i] != 0) {
                right_end = i + 1;
                break;
            }
        int first = 0;
        while (first < 22 && bands.long_start[first] < right_end) ++first;
        long_part(22, first);
    } else {
        // Short blocks find the intensity start per window, so each window may switch at a
        // different band.
        const int first_short = right_granule.mixed_block_flag ? 3 : 0;
        int used[3];
        bool short_part_used = false;
        for (int w = 0; w < 3; ++w) {
            used[w] = ShortBandsInUse(q, bands, w, first_short);
            if (used[w] > first_short) short_part_used = true;
        }
        if (right_granule.mixed_block_flag) {
            const int long_bands = MixedLongBands(f.lsf);
            int first = long_bands;  // no intensity in the long part when short data follows
            if (!short_part_used) {
                // With no short data at all, the long part runs the same last-nonzero search,
                // limited to its own lines.
                int right_end = 0;
                for (int i = bands.long_start[long_bands] - 1; i >= 0; --i)
                    if (q[i] != 0) {
                        right_end = i + 1;
                        break;
                    }
                first = 0;
                while (first < long_bands && bands.long_start[first] < right_end) ++first;
            }
            long_part(long_bands, first);
        }
        for (int b = first_short; b < 13; ++b) {
            const int width = bands.short_start[b + 1] - bands.short_start[b];
            for (int w = 0; w < 3; ++w) {
                const int begin = 3 * bands.short_start[b] + w * width;
                float kl = 1, kr = 1;
                bool intensity = false;
                if (b >= used[w]) {
                    // Band 12 has no position of its own and uses band 11's.
                    const int src = std::min(b, 11);
                    intensity = IntensityFactors(t, f.lsf, sf.short_sf[src][w],
                                                 f.lsf ? sf.short_max[src] : illegal_mpeg1, sf.intensity_scale, kl, kr);
                }
                StereoBand(l, r, begin, begin + width, f.ms_stereo, intensity, kl, kr);
            }
        }
    }
    // Intensity fills the right channel above its data, so both channels count as full length from
    // here on.
    s.nonzero_lines[0] = s.nonzero_lines[1] = kGranuleLines;
}

// ---- reorder, alias reduction, hybrid filterbank --------------------------

// Puts short-block lines from the first short band on into subband order.
void ReorderShort(float* xr, const BandTable& bands, int first_band) {
    // A temporary buffer is needed because the permutation reads lines that earlier writes would
    // overwrite. Lines below begin_line, the long part of a mixed block, stay in place.
    float out[kGranuleLines];
    const int begin_line = 3 * bands.short_start[first_band];
    for (int i = begin_line; i < kGranuleLines; ++i) out[i] = xr[bands.short_order[i]];
    std::memcpy(xr + begin_line, out + begin_line, sizeof(float) * (kGranuleLines - begin_line));
}

// Butterflies between the 8 lines on either side of each subband boundary
// from 1 to `boundaries`; boundaries touch disjoint lines.
void AliasReducePlain(float* xr, int boundaries, const Layer3Tables& t) {
    for (int sb = 1; sb <= boundaries; ++sb) {
        float* lo = xr + 18 * sb - 1;
        float* hi = xr + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            const float a = lo[-i], b = hi[i];
            lo[-i] = a * t.alias_cs[i] - b * t.alias_ca[i];
            hi[i] = b * t.alias_cs[i] + a * t.alias_ca[i];
        }
    }
}

#if VELMORA_X86_SIMD
// One boundary per step: the lines below it are loaded nearest first.
VELMORA_TARGET_AVX2_FMA
void AliasReduceAvx2(float* xr, int boundaries, const Layer3Tables& t) {
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 cs = _mm256_loadu_ps(t.alias_cs), ca = _mm256_loadu_ps(t.alias_ca);
    for (int sb = 1; sb <= boundaries; ++sb) {
        // lo points 8 lines below the boundary. Reversing puts the nearest line in lane 0,
        // matching lo[-i] of the plain loop, and the result is reversed back before storing.
        float* lo = xr + 18 * sb - 8;
        float* hi = xr + 18 * sb;
        const __m256 a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(lo), reverse);
        const __m256 b = _mm256_loadu_ps(hi);
        _mm256_storeu_ps(lo, _mm256_permutevar8x32_ps(_mm256_fmsub_ps(a, cs, _mm256_mul_ps(b, ca)), reverse));
        _mm256_storeu_ps(hi, _mm256_fmadd_ps(a, ca, _mm256_mul_ps(b, cs)));
    }
}
#endif

void AliasReduce(float* xr, int boundaries, const Layer3Tables& t) {
#if VELMORA_X86_SIMD
    static const auto reduce = ForChosenPath(AliasReducePlain, AliasReducePlain, AliasReduceAvx2);
#else
    static const auto reduce = AliasReducePlain;
#endif
    reduce(xr, boundaries, t);
}

using LongMatrix = const float (*)[24];
using SlotRows = float (*)[kSubbands];

// A lane group of a row of subbands, side by side: one float, or a vector of
// consecutive subbands.
template <typename V>
[[gnu::always_inline]] inline V& Lanes(float* row) {
    // row + sb must hold a V: one element for float, or subbands sb..sb+lanes-1 of a slot row for
    // a vector.
    return *reinterpret_cast<V*>(row);
}

// Long inverse MDCT of one subband (V = float) or of consecutive subbands
// side by side in the lanes of a vector, from sb on; x[k] holds line k. The
// 36 outputs hold 18 distinct values u, mirrored (y[17 - i] = -y[i] for
// i < 9, y[53 - i] = y[i] for 18 <= i < 27); the first half completes the
// previous block's overlap, the second half is kept as the next one. Odd time
// samples of odd subbands change sign (frequency inversion, odd_sign).
template <typename V>
[[gnu::always_inline]] inline void ImdctLongLanes(const V* x, LongMatrix matrix, const float* window, const V& odd_sign,
                                                  SlotRows overlap, SlotRows hybrid, int sb) {
    // u[j] is the sum over k of x[k] * matrix[k][j]; only the first 18 of the 24 columns of each
    // matrix row are read.
    V u[18];
    for (int j = 0; j < 18; ++j) {
        V acc = x[0] * matrix[0][j];
        for (int k = 1; k < 18; ++k) acc += x[k] * matrix[k][j];
        u[j] = acc;
    }
    for (int i = 0; i < 18; ++i) {
        // Example of the mirroring: the first half takes u[3] at i = 3 and -u[7] at i = 10; the
        // second half takes u[12] at i = 3 and u[16] at i = 10.
        const V first = i < 9 ? u[i] : -u[17 - i];
        const V second = i < 9 ? u[9 + i] : u[26 - i];
        // The window's first 18 entries shape the output half; the last 18 shape the half kept in
        // overlap for the next granule.
        V out = first * window[i] + Lanes<V>(overlap[i] + sb);
        Lanes<V>(overlap[i] + sb) = second * window[18 + i];
        // odd_sign is -1 only for odd subbands: in vectors, the odd lanes, since sb is a multiple
        // of the lane count.
        if (i & 1) out *= odd_sign;
        Lanes<V>(hybrid[i] + sb) = out;
    }
}

// Long transforms of as many subbands from sb as the path's lanes hold; lanes
// at or above `active` transform silence.
using ImdctLongBatch = void (*)(const float* xr, int sb, int active, LongMatrix matrix, const float* window,
                                SlotRows overlap, SlotRows hybrid);

void ImdctLongPlain(const float* xr, int sb, int /*active*/, LongMatrix matrix, const float* window, SlotRows overlap,
                    SlotRows hybrid) {
    // A single subband; odd subbands take -1 as the inversion sign.
    ImdctLongLanes(xr + 18 * sb, matrix, window, (sb & 1) ? -1.0f : 1.0f, overlap, hybrid, sb);
}

#if VELMORA_X86_SIMD
void ImdctLongSse2(const float* xr, int sb, int active, LongMatrix matrix, const float* window, SlotRows overlap,
                   SlotRows hybrid) {
    // After transposing 4x4 blocks, x[k] holds line k of subbands sb..sb+3, one per lane.
    __m128 x[20];
    // Lines 0..15 in four transposes, lines 16 and 17 from a fifth over 14..17.
    for (int k = 0; k < 16; k += 4) {
        for (int j = 0; j < 4; ++j) x[k + j] = _mm_loadu_ps(xr + 18 * (sb + j) + k);
        Transpose4(x + k);
    }
    __m128 tail[4];
    for (int j = 0; j < 4; ++j) tail[j] = _mm_loadu_ps(xr + 18 * (sb + j) + 14);
    Transpose4(tail);
    x[16] = tail[2];
    x[17] = tail[3];
    // Lanes at or above active are zeroed, so they only release their overlap, as SilentSubband
    // does. Example: active 6 and sb 4 keep lanes 0 and 1 (subbands 4 and 5).
    if (active - sb < 4) {
        const __m128 keep = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(active - sb), _mm_setr_epi32(0, 1, 2, 3)));
        for (int k = 0; k < 18; ++k) x[k] = _mm_and_ps(x[k], keep);
    }
    // The alternating sign matches subband parity because sb is a multiple of 4 here.
    ImdctLongLanes(x, matrix, window, _mm_setr_ps(1, -1, 1, -1), overlap, hybrid, sb);
}

VELMORA_TARGET_AVX2_FMA
void ImdctLongAvx2(const float* xr, int sb, int active, LongMatrix matrix, const float* window, SlotRows overlap,
                   SlotRows hybrid) {
    __m256 x[24];
    // Lines 0..15 in two transposes, lines 16 and 17 from a third over 10..17.
    for (int k = 0; k < 16; k += 8) {
        for (int j = 0; j < 8; ++j) x[k + j] = _mm256_loadu_ps(xr + 18 * (sb + j) + k);
        Transpose8(x + k);
    }
    __m256 tail[8];
    for (int j = 0; j < 8; ++j) tail[j] = _mm256_loadu_ps(xr + 18 * (sb + j) + 10);
    Transpose8(tail);
    x[16] = tail[6];
    x[17] = tail[7];
    // The same masking as the SSE2 batch, for eight lanes.
    if (active - sb < 8) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256 keep = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(active - sb), lane));
        for (int k = 0; k < 18; ++k) x[k] = _mm256_and_ps(x[k], keep);
    }
    ImdctLongLanes(x, matrix, window, _mm256_setr_ps(1, -1, 1, -1, 1, -1, 1, -1), overlap, hybrid, sb);
}
#endif

// lanes is the number of consecutive subbands one call of transform covers.
struct LongPath {
    int lanes;
    ImdctLongBatch transform;
};

LongPath ChooseImdctLong() {
#if VELMORA_X86_SIMD
    // Plain, SSE2 and AVX2 batches cover 1, 4 and 8 subbands.
    return ForChosenPath(LongPath{1, ImdctLongPlain}, LongPath{4, ImdctLongSse2}, LongPath{8, ImdctLongAvx2});
#else
    return {1, ImdctLongPlain};
#endif
}

// Three 6-line transforms, windowed and overlapped within the block.
void ImdctShort(const float* x, const float (*matrix)[12], SlotRows overlap, SlotRows hybrid, int sb) {
    // Window w's six lines give twelve outputs placed at z[6 + 6w], each overlapping the next
    // window by six; z[0..5] and z[30..35] stay zero. The first 18 values plus the stored overlap
    // form this granule's output, and the last 18 become the new overlap.
    float z[36] = {};
    for (int w = 0; w < 3; ++w) {
        const float* xw = x + 6 * w;
        float* zw = z + 6 + 6 * w;
        for (int k = 0; k < 6; ++k) {
            const float v = xw[k];
            for (int i = 0; i < 12; ++i) zw[i] += v * matrix[k][i];
        }
    }
    for (int i = 0; i < 18; ++i) {
        const float out = z[i] + overlap[i][sb];
        overlap[i][sb] = z[18 + i];
        // (i & sb & 1) flips odd time samples of odd subbands, the same frequency inversion as the
        // long path.
        hybrid[i][sb] = (i & sb & 1) ? -out : out;
    }
}

// A subband above the active ones only releases its overlap.
void SilentSubband(SlotRows overlap, SlotRows hybrid, int sb) {
    // Zeroing the overlap makes a subband that becomes active again start from silence.
    for (int i = 0; i < 18; ++i) {
        hybrid[i][sb] = (i & sb & 1) ? -overlap[i][sb] : overlap[i][sb];
        overlap[i][sb] = 0.0f;
    }
}

// Block type 1 maps to long window 1, type 3 to window 2, and any other type to window 0.
int LongWindowIndex(int block_type) { return block_type == 1 ? 1 : (block_type == 3 ? 2 : 0); }

void HybridFilterbank(DecoderState& s, int ch, const Layer3Granule& g, int active_subbands, const Layer3Tables& t) {
    const float* xr = s.spectrum[ch];
    SlotRows overlap = s.overlap[ch];
    SlotRows hybrid = s.hybrid[ch];
    const bool short_blocks = IsShort(g);
    // Mixed blocks count as short, so their long subbands use window 0.
    const int long_window = g.window_switching_flag && !short_blocks ? LongWindowIndex(g.block_type) : 0;
    // Chosen once and shared by every channel and granule.
    static const LongPath long_path = ChooseImdctLong();
    int sb = 0;
    if (!short_blocks) {
        // Batches start below active_subbands and must fit inside kSubbands; the transform masks
        // lanes above active in the last batch. Example with 8 lanes and active 11: batches at 0
        // and 8 cover subbands 0..15, and the loop below releases 16 onward as silent.
        for (; sb < active_subbands && sb + long_path.lanes <= kSubbands; sb += long_path.lanes)
            long_path.transform(xr, sb, active_subbands, t.imdct_long, t.long_window[long_window], overlap, hybrid);
    }
    // Subbands left over are handled one at a time. Those at or above active release their
    // overlap; short blocks use the short transform except subbands 0 and 1 of a mixed block,
    // which use the long one.
    for (; sb < kSubbands; ++sb) {
        if (sb >= active_subbands)
            SilentSubband(overlap, hybrid, sb);
        else if (short_blocks && !(g.mixed_block_flag && sb < 2))
            ImdctShort(xr + 18 * sb, t.imdct_short, overlap, hybrid, sb);
        else
            ImdctLongPlain(xr, sb, active_subbands, t.imdct_long, t.long_window[long_window], overlap, hybrid);
    }
}

// Work stops at the subband limit. Every band is decoded, the last one
// (which has no scale factors of its own) included: at the low sample rates
// it is audible, 3.46 to 4 kHz in the short blocks of an 8 kHz stream.
int LineLimit(const DecoderState& s, const Layer3Granule& g) {
    // Short values are still in band order here; their subband cap applies
    // after reordering, where no subband above the limit is transformed.
    if (IsShort(g)) return kGranuleLines;
    // Example: subband_limit 16 caps long-block work at 288 lines.
    return std::min(kGranuleLines, 18 * s.subband_limit);
}

void DecodeGranule(DecoderState& s, const FrameLayout& f, BitReader& br, int gr, int16_t* pcm, const BandTable& bands,
                   const Layer3Tables& t) {
    for (int ch = 0; ch < f.channels; ++ch) {
        Layer3Granule& g = s.side.granules[gr][ch];
        // part2_3_length counts scale factor and Huffman bits together, so this channel's data
        // ends that many bits after part2_start.
        const size_t part2_start = br.position();
        const size_t end_bit = part2_start + static_cast<size_t>(g.part2_3_length);
        Layer3Scalefactors& sf = s.scalefactors[ch];
        // Only the right channel of an intensity-stereo frame reads LSF scale factors in intensity
        // form.
        if (f.lsf)
            ReadScalefactorsLsf(br, g, f.intensity_stereo && ch == 1, sf);
        else
            ReadScalefactorsMpeg1(br, g, s.side.scfsi[ch], gr, sf);
        s.nonzero_lines[ch] = DecodeHuffman(br, g, bands, end_bit, t, s.quantised[ch]);
        // Moving to end_bit puts the next channel exactly at its own data, whether Huffman
        // decoding stopped short or overran.
        br.set_position(end_bit);
        Requantize(g, sf, bands, f.lsf, s.quantised[ch], s.nonzero_lines[ch], s.spectrum[ch], t);
    }
    // Stereo needs both requantized spectra, so it runs between the two channel loops; the right
    // granule's block kind decides the band layout.
    if (f.channels == 2 && (f.ms_stereo || f.intensity_stereo)) ProcessStereo(s, f, s.side.granules[gr][1], bands, t);
    for (int ch = 0; ch < f.channels; ++ch) {
        const Layer3Granule& g = s.side.granules[gr][ch];
        float* xr = s.spectrum[ch];
        const int limit = LineLimit(s, g);
        int lines = std::min(s.nonzero_lines[ch], limit);
        // Lines above the limit are cleared so they feed no transform.
        if (lines < kGranuleLines) std::fill(xr + std::max(lines, 0), xr + kGranuleLines, 0.0f);
        if (IsShort(g)) {
            ReorderShort(xr, bands, g.mixed_block_flag ? 3 : 0);
            // In a mixed block only subbands 0 and 1 are long, so only the boundary between them
            // is alias-reduced.
            if (g.mixed_block_flag) AliasReduce(xr, 1, t);
            // LineLimit returns 576 for short blocks, so lines becomes 576 and every subband up to
            // subband_limit is transformed.
            lines = std::max(lines, std::min(limit, kGranuleLines));  // reordering spreads the windows
        } else {
            // One boundary per subband touched by data, capped at the last boundary. Example: 40
            // lines touch subbands 0..2, giving boundaries 1..3.
            AliasReduce(xr, std::min((lines + 17) / 18, kSubbands - 1), t);
        }
        // The extra subband covers data that alias reduction pushed across the last boundary.
        // Example: 40 lines give min(4, subband_limit) active subbands.
        const int active = std::min((lines + 17) / 18 + 1, s.subband_limit);
        HybridFilterbank(s, ch, g, active, t);
    }
    // 18 time slots per granule. Each granule writes 576 samples per channel, so granule 1 starts
    // 576 * channels values into pcm; mono passes no right channel.
    SynthesiseBlocks(s.synthesis, s.hybrid[0], f.channels == 2 ? s.hybrid[1] : nullptr, 18, s.subband_limit,
                     pcm + gr * 576 * f.channels);
}

}  // namespace

bool DecodeLayer3Frame(DecoderState& s, const MpegHeader& header, const uint8_t* frame, int frame_bytes, int16_t* pcm) {
    FrameLayout f;
    f.lsf = IsLowSamplingFrequency(header);
    f.channels = s.channels;
    // LSF frames have one granule, MPEG-1 frames two.
    f.granules = f.lsf ? 1 : 2;
    if (header.mode == kModeJointStereo) {
        // Mode extension bit 1 enables mid/side and bit 0 enables intensity stereo.
        f.ms_stereo = (header.mode_extension & 2) != 0;
        f.intensity_stereo = (header.mode_extension & 1) != 0;
    }
    // protection_bit 0 means a 2-byte CRC follows the 4-byte header.
    const int crc_bytes = header.protection_bit == 0 ? 2 : 0;
    const int side_bytes = SideInfoBytes(f);
    // Main data is whatever follows header, CRC and side information. Example: a 417-byte MPEG-1
    // stereo frame without CRC holds 417 - 4 - 32 = 381 bytes. The frame is rejected when this is
    // negative or larger than the reservoir.
    const int main_bytes = frame_bytes - 4 - crc_bytes - side_bytes;
    if (main_bytes < 0 || main_bytes > kMainDataBytes) return false;

    BitReader side_reader(frame + 4 + crc_bytes, static_cast<size_t>(side_bytes));
    ReadSideInfo(side_reader, f, s.side);
    // main_data_begin counts bytes back from the end of the main data already held; this frame's
    // data starts there.
    const int begin = s.side.main_data_begin;

    // Bit reservoir: keep only what this frame reaches back to once the buffer
    // is well filled, or when the new main data would not fit otherwise.
    if (s.main_data_size > kMainDataCompactMark || s.main_data_size + main_bytes > kMainDataBytes) {
        // Keeps the newest keep bytes; memmove is used because source and destination can overlap.
        const int keep = std::min(begin, s.main_data_size);
        std::memmove(s.main_data, s.main_data + s.main_data_size - keep, static_cast<size_t>(keep));
        s.main_data_size = keep;
    }
    // Even after compaction the new bytes may not fit, and the frame is rejected.
    if (s.main_data_size + main_bytes > kMainDataBytes) return false;
    const bool reservoir_complete = begin <= s.main_data_size;
    // Example: 500 bytes held and begin 120 give start 380, and the new bytes are appended at 500.
    const int start = s.main_data_size - begin;
    // Appended before the completeness check, so a frame output as silence still supplies data
    // that later frames reach back into.
    std::memcpy(s.main_data + s.main_data_size, frame + 4 + crc_bytes + side_bytes, static_cast<size_t>(main_bytes));
    s.main_data_size += main_bytes;

    const int values = s.samples_per_frame * s.channels;
    if (!reservoir_complete) {
        // The frame's data began before anything this decoder holds.
        std::fill(pcm, pcm + values, static_cast<int16_t>(0));
        return true;
    }
    const Layer3Tables& t = Layer3TablesInstance();
    const BandTable& bands = Bands(s.sample_rate_index);
    // The reader starts at bit start * 8 and spans the whole buffer, so this frame's granules read
    // from the older reservoir bytes on into its own appended data.
    BitReader br(s.main_data, static_cast<size_t>(s.main_data_size), static_cast<size_t>(start) * 8);
    // Granules share br in order; DecodeGranule leaves it at the end of each channel's data.
    for (int gr = 0; gr < f.granules; ++gr) DecodeGranule(s, f, br, gr, pcm, bands, t);
    return true;
}

}  // namespace velmora::decoder
