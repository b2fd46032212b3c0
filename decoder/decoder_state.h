// The per-stream state record of the decoder core and the stage functions
// that work on it. Internal to the decoder library.
#pragma once

#include <cstdint>

#include "decoder/mpeg_decoder.h"

namespace velmora::decoder {

constexpr int kSubbands = 32;
constexpr int kGranuleLines = 576;
constexpr int kMainDataBytes = 8192;
// Main data is compacted once its write position passes this mark, which
// leaves room for the longest frame's main data after it.
constexpr int kMainDataCompactMark = 6692;

// Polyphase synthesis history of one channel: 16 matrixed blocks of 64 values,
// newest at `slot`, kept whole so that the windowing reads contiguous rows.
// Every block is stored twice, at its slot and 16 slots further, so the 16
// newest are always blocks[slot] .. blocks[slot + 15].
struct SynthesisChannel {
    alignas(32) float blocks[32][64];
    int slot = 0;
};

struct Layer3Granule {
    int part2_3_length = 0;
    int big_values = 0;
    int global_gain = 0;
    int scalefac_compress = 0;
    int window_switching_flag = 0;
    int block_type = 0;
    int mixed_block_flag = 0;
    int table_select[3] = {0, 0, 0};
    int subblock_gain[3] = {0, 0, 0};
    int region0_count = 0;
    int region1_count = 0;
    int preflag = 0;
    int scalefac_scale = 0;
    int count1table_select = 0;
};

struct Layer3SideInfo {
    int main_data_begin = 0;
    int scfsi[2][4] = {};
    Layer3Granule granules[2][2];  // [granule][channel]
};

struct Layer3Scalefactors {
    int long_sf[22] = {};      // long bands 0..21 (21 stays 0)
    int short_sf[13][3] = {};  // short bands 0..12 per window (12 stays 0)
    // Largest value each band's field can hold: the illegal intensity position
    // of the low-sampling-frequency extension.
    int long_max[22] = {};
    int short_max[13] = {};
    int intensity_scale = 0;
};

struct DecoderState {
    MpegHeader header;  // first frame of the stream
    int layer = 0;      // 1, 2 or 3
    int channels = 0;
    int sample_rate = 0;
    int samples_per_frame = 0;
    int first_frame_bytes = 0;
    int free_format_bytes = 0;  // frame length of a free-format stream
    int subband_limit = 0;      // subbands synthesised (<= 31 at the MPEG-1 rates, <= 32 below)
    int sample_rate_index = 0;  // 0..8 over MPEG-1, MPEG-2, MPEG-2.5
    bool initialised = false;

    SynthesisChannel synthesis[2];

    // Layer III
    // Overlap of the hybrid filterbank per time slot, subbands side by side
    // (the layout of `hybrid`), so the transforms treat subbands as lanes.
    alignas(32) float overlap[2][18][kSubbands];
    uint8_t main_data[kMainDataBytes + 16];  // tail padding for wide bit reads
    int main_data_size = 0;                  // write position
    Layer3SideInfo side;
    Layer3Scalefactors scalefactors[2];
    alignas(32) int quantised[2][kGranuleLines];
    alignas(32) float spectrum[2][kGranuleLines];
    int nonzero_lines[2] = {0, 0};
    alignas(32) float hybrid[2][18][kSubbands];  // per time slot, 32 subband samples

    // Layers I and II: subband samples of up to 3 blocks per channel.
    alignas(32) float subband_samples[2][3][kSubbands];
};

// Stage entry points used by DecodeFrame.
void ResetSynthesis(SynthesisChannel& channel);
// Synthesises `blocks` blocks of 32 subband samples per channel (rows of
// `left` and, for two channels, of `right`; the first `active` subbands
// nonzero) with the channels' histories into pcm, interleaved when `right` is
// given.
void SynthesiseBlocks(SynthesisChannel* history, const float (*left)[kSubbands], const float (*right)[kSubbands],
                      int blocks, int active, int16_t* pcm);

bool DecodeLayer1Frame(DecoderState& state, const MpegHeader& header, const uint8_t* frame, int frame_bytes,
                       int16_t* pcm);
bool DecodeLayer2Frame(DecoderState& state, const MpegHeader& header, const uint8_t* frame, int frame_bytes,
                       int16_t* pcm);
bool DecodeLayer3Frame(DecoderState& state, const MpegHeader& header, const uint8_t* frame, int frame_bytes,
                       int16_t* pcm);
// Builds every computed table once; safe to call from any thread.
void BuildTablesOnce();

}  // namespace velmora::decoder
