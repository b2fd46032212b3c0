// Computed tables of the layer III decoder, built once on first use.

#include "decoder/layer3_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::decoder {
namespace {

// Band widths by sample-rate index; the boundaries are their running sums.
constexpr int kLongWidths[9][22] = {
    {4, 4, 4, 4, 4, 4, 6, 6, 8, 8, 10, 12, 16, 20, 24, 28, 34, 42, 50, 54, 76, 158},
    {4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 10, 12, 16, 18, 22, 28, 34, 40, 46, 54, 54, 192},
    {4, 4, 4, 4, 4, 4, 6, 6, 8, 10, 12, 16, 20, 24, 30, 38, 46, 56, 68, 84, 102, 26},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 18, 22, 26, 32, 38, 46, 54, 62, 70, 76, 36},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {12, 12, 12, 12, 12, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 76, 90, 2, 2, 2, 2, 2},
};
constexpr int kShortWidths[9][13] = {
    {4, 4, 4, 4, 6, 8, 10, 12, 14, 18, 22, 30, 56},  {4, 4, 4, 4, 6, 6, 10, 12, 14, 16, 20, 26, 66},
    {4, 4, 4, 4, 6, 8, 12, 16, 20, 26, 34, 42, 12},  {4, 4, 4, 6, 6, 8, 10, 14, 18, 26, 32, 42, 18},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 32, 44, 12}, {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}, {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18},
    {8, 8, 8, 12, 16, 20, 24, 28, 36, 2, 2, 2, 26},
};

struct AllBands {
    BandTable rates[9];
};

// Fills each sample-rate row from the width tables: long_start and short_start are running sums of
// the widths, so for row 0 long_start[22] is 576 and short_start[13] is 192 lines per window.
// short_order maps each position of the filterbank order to its position in the arriving order.
AllBands BuildBands() {
    AllBands all{};
    for (int r = 0; r < 9; ++r) {
        all.rates[r].long_start[0] = 0;
        for (int b = 0; b < 22; ++b) all.rates[r].long_start[b + 1] = all.rates[r].long_start[b] + kLongWidths[r][b];
        all.rates[r].short_start[0] = 0;
        for (int b = 0; b < 13; ++b) all.rates[r].short_start[b + 1] = all.rates[r].short_start[b] + kShortWidths[r][b];
        for (int b = 0; b < 13; ++b) {
            const int start = all.rates[r].short_start[b];
            const int width = kShortWidths[r][b];
            for (int w = 0; w < 3; ++w)
                for (int k = 0; k < width; ++k) {
                    const int f = start + k;
                    // Arriving order puts each band's three windows back to back, so window w of
                    // band b begins at 3*start + w*width. The target gives subband f/6 18 slots, 6
                    // per window. Example, row 0, band 1 (start 4, width 4), w=1, k=2: f=6, target
                    // 18+6+0=24, source 12+4+2=18.
                    all.rates[r].short_order[18 * (f / 6) + 6 * w + f % 6] =
                        static_cast<uint16_t>(3 * start + w * width + k);
                }
        }
    }
    return all;
}

// One Huffman code as stored: codes and lengths each hold dimension*dimension entries, one per (x,
// y) pair, and linbits is the escape width attached to the table.
struct HuffSource {
    const uint16_t* codes;
    const uint8_t* lengths;
    int dimension;
    int linbits;
};

HuffSource BigValueSource(int table) {
    using namespace tables;
    switch (table) {
    case 1:
        return {kHuffCodes1, kHuffLengths1, 2, 0};
    case 2:
        return {kHuffCodes2, kHuffLengths2, 3, 0};
    case 3:
        return {kHuffCodes3, kHuffLengths3, 3, 0};
    case 5:
        return {kHuffCodes5, kHuffLengths5, 4, 0};
    case 6:
        return {kHuffCodes6, kHuffLengths6, 4, 0};
    case 7:
        return {kHuffCodes7, kHuffLengths7, 6, 0};
    case 8:
        return {kHuffCodes8, kHuffLengths8, 6, 0};
    case 9:
        return {kHuffCodes9, kHuffLengths9, 6, 0};
    case 10:
        return {kHuffCodes10, kHuffLengths10, 8, 0};
    case 11:
        return {kHuffCodes11, kHuffLengths11, 8, 0};
    case 12:
        return {kHuffCodes12, kHuffLengths12, 8, 0};
    case 13:
        return {kHuffCodes13, kHuffLengths13, 16, 0};
    case 15:
        return {kHuffCodes15, kHuffLengths15, 16, 0};
    default:
        break;
    }
    constexpr int kLinbits16[8] = {1, 2, 3, 4, 6, 8, 10, 13};
    constexpr int kLinbits24[8] = {4, 5, 6, 7, 8, 9, 11, 13};
    // Tables 16..23 and 24..31 share the codes of 16 and 24 and differ only in linbits; table 21,
    // for example, gets kLinbits16[5] = 8.
    if (table >= 16 && table <= 23) return {kHuffCodes16, kHuffLengths16, 16, kLinbits16[table - 16]};
    if (table >= 24 && table <= 31) return {kHuffCodes24, kHuffLengths24, 16, kLinbits24[table - 24]};
    return {nullptr, nullptr, 0, 0};  // 0, 4, 14: no code
}

// Appends the two-level lookup of one code to `storage`; returns its offset.
size_t BuildLookup(std::vector<uint32_t>& storage, const uint16_t* codes16, const uint8_t* codes8,
                   const uint8_t* lengths, int count, int dimension, int& first_bits) {
    // first_bits is the longest code length capped at 8, so the first level has at most 256
    // entries. When every code fits in 8 bits there is no second level and each code resolves in
    // one lookup.
    int max_length = 0;
    for (int i = 0; i < count; ++i) max_length = std::max<int>(max_length, lengths[i]);
    first_bits = std::min(max_length, 8);
    const size_t base = storage.size();
    storage.resize(base + (size_t{1} << first_bits), 0);
    // codes16 wins when both pointers are given; the count1 table passes only 8-bit codes.
    auto code_of = [&](int i) -> uint32_t { return codes16 ? codes16[i] : codes8[i]; };
    auto value_of = [&](int i) -> uint32_t {
        // Index i splits into x = i / dimension and y = i % dimension, packed as x << 4 | y; with
        // dimension 4, i=6 gives 0x12. With dimension 16 and 16 entries, x is always 0 and the
        // value is i itself.
        const int x = i / dimension, y = i % dimension;
        return static_cast<uint32_t>(x << 4 | y);
    };
    // Short codes fill every first-level entry they prefix.
    for (int i = 0; i < count; ++i) {
        const int len = lengths[i];
        if (len > first_bits) continue;
        // The code is left-aligned in first_bits bits, and every entry whose top len bits match it
        // gets the leaf. With first_bits 8, code 101 of length 3 fills entries 160..191.
        const uint32_t first = code_of(i) << (first_bits - len);
        for (uint32_t e = 0; e < (1u << (first_bits - len)); ++e)
            storage[base + first + e] = value_of(i) | static_cast<uint32_t>(len) << 8;
    }
    // Long codes share a second-level table per first-level prefix.
    for (uint32_t prefix = 0; prefix < (1u << first_bits); ++prefix) {
        // The sub-table width is the longest remainder among the codes under this prefix; sub_bits
        // 0 means no code is longer than first_bits here.
        int sub_bits = 0;
        for (int i = 0; i < count; ++i) {
            const int len = lengths[i];
            if (len > first_bits && (code_of(i) >> (len - first_bits)) == prefix)
                sub_bits = std::max(sub_bits, len - first_bits);
        }
        if (sub_bits == 0) continue;
        const size_t sub = storage.size();
        storage.resize(sub + (size_t{1} << sub_bits), 0);
        for (int i = 0; i < count; ++i) {
            const int len = lengths[i];
            if (len <= first_bits || (code_of(i) >> (len - first_bits)) != prefix) continue;
            const int rest = len - first_bits;
            // The remainder is left-aligned in sub_bits exactly as short codes are in the first
            // level.
            const uint32_t tail = (code_of(i) & ((1u << rest) - 1)) << (sub_bits - rest);
            for (uint32_t e = 0; e < (1u << (sub_bits - rest)); ++e)
                storage[sub + tail + e] = value_of(i) | static_cast<uint32_t>(len) << 8;
        }
        // The offset is counted from this table's base, not from the start of storage, so it stays
        // valid wherever the table lands and however often the vector reallocates.
        storage[base + prefix] = kHuffLink | static_cast<uint32_t>(sub - base) | static_cast<uint32_t>(sub_bits) << 20;
    }
    return base;
}

// huffman_storage holds the entries that t's lookups point into, so both must live together.
struct Layer3TableSet {
    Layer3Tables t;
    std::vector<uint32_t> huffman_storage;
};

void BuildHuffman(Layer3TableSet& set) {
    // Index 32 holds count1 table A beside the 32 big-value tables.
    size_t offsets[33] = {};
    int first_bits[33] = {};
    bool present[33] = {};
    for (int table = 0; table < 32; ++table) {
        const HuffSource src = BigValueSource(table);
        // linbits is written for every table, including those without codes.
        set.t.big_values[table].linbits = src.linbits;
        if (src.codes == nullptr) continue;
        // Tables sharing codes with another keep their own copy: it is small.
        offsets[table] = BuildLookup(set.huffman_storage, src.codes, nullptr, src.lengths,
                                     src.dimension * src.dimension, src.dimension, first_bits[table]);
        present[table] = true;
    }
    offsets[32] = BuildLookup(set.huffman_storage, nullptr, tables::kCount1CodesA, tables::kCount1LengthsA, 16, 16,
                              first_bits[32]);
    present[32] = true;
    // Entries are linked relative to each table's base; fix the pointers last,
    // after the storage stopped growing.
    for (int table = 0; table < 32; ++table) {
        if (!present[table]) continue;
        set.t.big_values[table].entries = set.huffman_storage.data() + offsets[table];
        set.t.big_values[table].first_bits = first_bits[table];
    }
    set.t.count1_a.entries = set.huffman_storage.data() + offsets[32];
    set.t.count1_a.first_bits = first_bits[32];
}

void BuildArithmetic(Layer3Tables& t) {
    // i^(4/3) computed in double and rounded to float, for example 16 at i=8.
    for (int i = 0; i <= kPow43Max; ++i) t.pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
    // Index 400 gives 1.0, 404 gives 2.0 and 0 gives 2^-100.
    for (int i = 0; i < 512; ++i) t.gain[i] = static_cast<float>(std::exp2((i - kGainOffset) / 4.0));
    for (int p = 0; p < 7; ++p) {
        if (p == 6) {
            t.is_ratio_left[p] = 1.0f;
            t.is_ratio_right[p] = 0.0f;
            continue;
        }
        // ratio = tan(p·π/12): p=0 gives left 0 and right 1, and p=3 gives 0.5 each. At p=6 the
        // tangent is unbounded, so that position takes its limit of left 1 and right 0.
        const double ratio = std::tan(p * M_PI / 12.0);
        t.is_ratio_left[p] = static_cast<float>(ratio / (1.0 + ratio));
        t.is_ratio_right[p] = static_cast<float>(1.0 / (1.0 + ratio));
    }
    for (int s = 0; s < 2; ++s) {
        const double io = s == 0 ? std::exp2(-0.25) : std::exp2(-0.5);
        // factor = io^n, for example 2^-0.5 squared = 0.5 for s=1, n=2.
        for (int n = 0; n < 32; ++n) t.lsf_is_factor[s][n] = static_cast<float>(std::pow(io, n));
    }
    constexpr double kAlias[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        // Both values are divided by the same root, so cs² + ca² = 1. For -0.6 the root is about
        // 1.1662, giving cs ≈ 0.8575 and ca ≈ -0.5145.
        const double root = std::sqrt(1.0 + kAlias[i] * kAlias[i]);
        t.alias_cs[i] = static_cast<float>(1.0 / root);
        t.alias_ca[i] = static_cast<float>(kAlias[i] / root);
    }
    // Block-type windows of the 36-value transform.
    double windows[3][36];
    for (int i = 0; i < 36; ++i) windows[0][i] = std::sin(M_PI / 36.0 * (i + 0.5));
    for (int i = 0; i < 36; ++i) {
        double start, stop;
        // The start window rises along the long sine for 0..17, stays at 1 for 18..23, falls along
        // the 12-point sine for 24..29 and is zero from 30.
        if (i < 18)
            start = windows[0][i];
        else if (i < 24)
            start = 1.0;
        else if (i < 30)
            start = std::sin(M_PI / 12.0 * (i - 18 + 0.5));
        else
            start = 0.0;
        // The stop window mirrors it: zero for 0..5, rising 12-point sine for 6..11, 1 for 12..17,
        // then the falling half of the long sine.
        if (i < 6)
            stop = 0.0;
        else if (i < 12)
            stop = std::sin(M_PI / 12.0 * (i - 6 + 0.5));
        else if (i < 18)
            stop = 1.0;
        else
            stop = windows[0][i];
        windows[1][i] = start;
        windows[2][i] = stop;
    }
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 36; ++i) t.long_window[w][i] = static_cast<float>(windows[w][i]);
    for (int k = 0; k < 18; ++k)
        for (int j = 0; j < 18; ++j) {
            const int i = j < 9 ? j : j + 9;  // outputs 0..8 and 18..26
            // The kernel is cos(π/72·(2i+1+18)(2k+1)); columns 18..23 of each row are never
            // written and stay zero from the value-initialised set.
            t.imdct_long[k][j] = static_cast<float>(std::cos(M_PI / 72.0 * (2 * i + 1 + 18) * (2 * k + 1)));
        }
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 12; ++i)
            t.imdct_short[k][i] = static_cast<float>(std::sin(M_PI / 12.0 * (i + 0.5)) *
                                                     std::cos(M_PI / 24.0 * (2 * i + 1 + 6) * (2 * k + 1)));
}

Layer3TableSet* BuildLayer3Tables() {
    // Value-initialised on the heap, so every entry not written below is zero; the two builders do
    // not depend on each other.
    auto* set = new Layer3TableSet{};
    BuildHuffman(*set);
    BuildArithmetic(set->t);
    return set;
}

}  // namespace

const BandTable& Bands(int sample_rate_index) {
    static const AllBands bands = BuildBands();
    // The function-local static is built on the first call; the index is clamped, so 11 reads row
    // 8 and -1 reads row 0.
    return bands.rates[std::clamp(sample_rate_index, 0, 8)];
}

const Layer3Tables& Layer3TablesInstance() {
    // Built once and kept for the life of the process.
    static const Layer3TableSet* set = BuildLayer3Tables();
    return set->t;
}

}  // namespace velmora::decoder
