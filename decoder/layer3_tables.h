// Constant and computed tables of the layer III decoder.
#pragma once

#include <cstdint>

namespace velmora::decoder {

namespace tables {
extern const uint16_t kHuffCodes1[4], kHuffCodes2[9], kHuffCodes3[9], kHuffCodes5[16], kHuffCodes6[16];
extern const uint16_t kHuffCodes7[36], kHuffCodes8[36], kHuffCodes9[36];
extern const uint16_t kHuffCodes10[64], kHuffCodes11[64], kHuffCodes12[64];
extern const uint16_t kHuffCodes13[256], kHuffCodes15[256], kHuffCodes16[256], kHuffCodes24[256];
extern const uint8_t kHuffLengths1[4], kHuffLengths2[9], kHuffLengths3[9], kHuffLengths5[16], kHuffLengths6[16];
extern const uint8_t kHuffLengths7[36], kHuffLengths8[36], kHuffLengths9[36];
extern const uint8_t kHuffLengths10[64], kHuffLengths11[64], kHuffLengths12[64];
extern const uint8_t kHuffLengths13[256], kHuffLengths15[256], kHuffLengths16[256], kHuffLengths24[256];
extern const uint8_t kCount1CodesA[16], kCount1LengthsA[16];
}  // namespace tables

// Scale-factor band boundaries (first line of each band) by sample-rate index
// 0..8 (44.1, 48, 32, 22.05, 24, 16, 11.025, 12, 8 kHz).
struct BandTable {
    int long_start[23];
    int short_start[14];
    // Short blocks arrive band by band, window by window; the filterbank wants
    // each subband's 18 values as three windows of 6 consecutive frequencies.
    // Line i of that order is line short_order[i] of the arriving order.
    uint16_t short_order[576];
};
const BandTable& Bands(int sample_rate_index);

// Decoding tables of one Huffman code: a first-level lookup on `first_bits`
// bits, entries either a leaf or a link to a second-level table.
struct HuffmanLookup {
    const uint32_t* entries = nullptr;  // nullptr: table 0 or an unused table
    int first_bits = 0;
    int linbits = 0;
};
// Entry layout: leaf = value (bits 0..7) | length << 8; link = kHuffLink |
// offset of the sub-table (bits 0..19) | sub-table bits << 20.
constexpr uint32_t kHuffLink = 0x80000000u;

// Largest magnitude a code can carry: 15 plus 13 linbits.
constexpr int kPow43Max = 8206;

struct Layer3Tables {
    HuffmanLookup big_values[32];
    HuffmanLookup count1_a;
    float pow43[kPow43Max + 1];                 // |x|^(4/3) for every value a code can carry
    float gain[512];                            // 2^((i - kGainOffset) / 4)
    float is_ratio_left[7], is_ratio_right[7];  // MPEG-1 intensity positions 0..6
    float lsf_is_factor[2][32];                 // intensity_scale 0/1, position
    float alias_cs[8], alias_ca[8];
    // Inverse MDCT of long blocks: the 36 outputs hold 18 distinct values,
    // u[j] = sum_k X[k] * imdct_long[k][j] (outputs 0..8 and 18..26; rows padded
    // to 24 for whole vectors), mirrored into the rest; then the window of block
    // type 0, 1 or 3 (index 0, 1, 2). Short blocks use the 12-point transform.
    alignas(64) float imdct_long[18][24];
    alignas(64) float long_window[3][36];
    alignas(64) float imdct_short[6][12];
};
constexpr int kGainOffset = 400;

const Layer3Tables& Layer3TablesInstance();

constexpr int kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

}  // namespace velmora::decoder
