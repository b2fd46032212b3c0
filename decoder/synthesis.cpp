// Polyphase synthesis filterbank: matrixing by a fast 32-point DCT, then
// windowing of the 16 newest matrixed blocks into 32 PCM samples.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoder/decoder_state.h"
#include "decoder/simd.h"

namespace velmora::decoder {
namespace {

// First half (index 0..256) of the synthesis window in units of 2^-16; the
// second half mirrors it, negated except at multiples of 64.
constexpr int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,    218,    222,    225,    227,    228,
    228,    227,    224,    221,    215,    208,    200,    189,    177,    163,    146,    127,    106,    83,
    57,     29,     -2,     -36,    -72,    -111,   -153,   -197,   -244,   -294,   -347,   -401,   -459,   -519,
    -581,   -645,   -711,   -779,   -848,   -919,   -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,
    -1567,  -1634,  -1698,  -1759,  -1817,  -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,
    -2080,  -2063,  2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,   4561,
    3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,  -9975,  -11455,
    -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838,
    -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038,
};

struct SynthesisTables {
    // 1 / (2 cos(pi (2k + 1) / 2N)) for the butterflies of the N-point stages,
    // stage N at offset N/2 - 1.
    float dct_factor[31];
    // Window rows by block age: even ages read the first half of a matrixed
    // block, odd ages the second; pre-scaled to 16-bit full scale.
    alignas(64) float window[16][32];
};

SynthesisTables BuildSynthesisTables() {
    SynthesisTables t{};
    for (int n = 2; n <= 32; n *= 2) {
        for (int k = 0; k < n / 2; ++k) {
            t.dct_factor[n / 2 - 1 + k] = static_cast<float>(0.5 / std::cos(M_PI * (2 * k + 1) / (2.0 * n)));
        }
    }
    auto window = [](int n) -> double {
        if (n <= 256) return kWindowHalf[n];
        const int m = 512 - n;
        return (m % 64 != 0) ? -kWindowHalf[m] : kWindowHalf[m];
    };
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 32; ++j) {
            // 2^-16 units times 32768: full scale of a 16-bit sample.
            t.window[2 * i][j] = static_cast<float>(window(64 * i + j) * 0.5);
            t.window[2 * i + 1][j] = static_cast<float>(window(64 * i + 32 + j) * 0.5);
        }
    }
    return t;
}

const SynthesisTables& Tables() {
    static const SynthesisTables tables = BuildSynthesisTables();
    return tables;
}

// DCT-II of size N, X[j] = sum x[k] cos(pi j (2k + 1) / 2N), by recursive
// halving: sums feed the even outputs, scaled differences the odd ones. V is
// float for one block, or a vector holding the same value of several blocks
// (one block per lane), which transforms that many blocks at once.
template <typename V, int N>
[[gnu::always_inline]] inline void Dct(const V* x, V* out, const float* factors) {
    if constexpr (N == 1) {
        out[0] = x[0];
    } else {
        constexpr int H = N / 2;
        V sums[H], diffs[H], even[H], odd[H];
        const float* f = factors + H - 1;
        for (int k = 0; k < H; ++k) {
            sums[k] = x[k] + x[N - 1 - k];
            diffs[k] = (x[k] - x[N - 1 - k]) * f[k];
        }
        Dct<V, H>(sums, even, factors);
        Dct<V, H>(diffs, odd, factors);
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + odd[m + 1];
        }
        out[N - 2] = even[H - 1];
        out[N - 1] = odd[H - 1];
    }
}

// Matrixing of one block (or one block per lane) into the 64 values the window
// reads: V[i] = sum_k S[k] cos((16 + i)(2k + 1) pi / 64), expressed through
// X = DCT(S).
template <typename V>
[[gnu::always_inline]] inline void Matrix(const V* samples, V* v, const float* factors) {
    V x[32];
    Dct<V, 32>(samples, x, factors);
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = V{};
    for (int i = 17; i < 32; ++i) v[i] = -x[48 - i];
    for (int i = 32; i <= 48; ++i) v[i] = -x[48 - i];
    for (int i = 49; i < 64; ++i) v[i] = -x[i - 48];
}

// Each matrixed block enters the history twice, 16 slots apart, so that the
// 16 newest blocks always lie contiguous from `slot` upwards and the window
// reads them at fixed offsets.
inline void EnterHistory(SynthesisChannel& channel, const float* block) {
    channel.slot = (channel.slot - 1) & 15;
    std::memcpy(channel.blocks[channel.slot], block, sizeof(channel.blocks[0]));
    std::memcpy(channel.blocks[channel.slot + 16], block, sizeof(channel.blocks[0]));
}

// Block of age `age` as the window reads it: even ages the first half, odd
// ages the second half of the matrixed values.
inline const float* AgedHalf(const SynthesisChannel& ch, int age) {
    return ch.blocks[ch.slot + age] + ((age & 1) ? 32 : 0);
}

// Windowing of the 16 newest matrixed blocks: 32 sums of 16 products, then
// truncation toward zero after clipping to the 16-bit range.
void WindowBlockPortable(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* out) {
    float acc[32] = {};
    for (int age = 0; age < 16; ++age) {
        const float* v = AgedHalf(ch, age);
        const float* w = t.window[age];
        for (int j = 0; j < 32; ++j) acc[j] += w[j] * v[j];
    }
    for (int j = 0; j < 32; ++j) {
        const float c = std::min(std::max(acc[j], -32768.0f), 32767.0f);
        out[j] = static_cast<int16_t>(c);
    }
}

// Matrixing of up to one block: the plain path transforms block by block.
void MatrixBatchPortable(const SynthesisTables& t, const float (*samples)[kSubbands], int /*count*/, int active,
                         float (*rows)[64]) {
    float input[32];
    std::memcpy(input, samples[0], sizeof(float) * static_cast<size_t>(active));
    std::memset(input + active, 0, sizeof(float) * static_cast<size_t>(32 - active));
    Matrix(input, rows[0], t.dct_factor);
}

void InterleavePortable(const int16_t* left, const int16_t* right, int16_t* pcm) {
    for (int j = 0; j < 32; ++j) {
        pcm[2 * j] = left[j];
        pcm[2 * j + 1] = right[j];
    }
}

#if VELMORA_X86_SIMD
void WindowBlockSse2(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* out) {
    // Unrolled, every read is at a fixed offset from the newest block.
    __m128 acc[8];
    for (auto& a : acc) a = _mm_setzero_ps();
#pragma GCC unroll 16
    for (int age = 0; age < 16; ++age) {
        const float* v = AgedHalf(ch, age);
        const float* w = t.window[age];
        for (int q = 0; q < 8; ++q)
            acc[q] = _mm_add_ps(acc[q], _mm_mul_ps(_mm_load_ps(w + 4 * q), _mm_load_ps(v + 4 * q)));
    }
    // cvtt truncates toward zero; the clip before it keeps every value in range.
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (int q = 0; q < 8; q += 2) {
        const __m128i a = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(acc[q], lo), hi));
        const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(acc[q + 1], lo), hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * q), _mm_packs_epi32(a, b));
    }
}

VELMORA_TARGET_AVX2_FMA
void WindowBlockAvx2(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* out) {
    __m256 acc[4];
    for (auto& a : acc) a = _mm256_setzero_ps();
#pragma GCC unroll 16
    for (int age = 0; age < 16; ++age) {
        const float* v = AgedHalf(ch, age);
        const float* w = t.window[age];
        for (int q = 0; q < 4; ++q)
            acc[q] = _mm256_fmadd_ps(_mm256_load_ps(w + 8 * q), _mm256_load_ps(v + 8 * q), acc[q]);
    }
    const __m256 lo = _mm256_set1_ps(-32768.0f), hi = _mm256_set1_ps(32767.0f);
    for (int q = 0; q < 4; q += 2) {
        const __m256i a = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(acc[q], lo), hi));
        const __m256i b = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(acc[q + 1], lo), hi));
        // The pack works per 128-bit lane; the permute restores sample order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * q), packed);
    }
}

// The vector paths matrix a batch of blocks at once, one block per lane: the
// subband samples are transposed into columns, transformed together, and the
// matrixed blocks transposed back into rows. Rows past the last block of the
// batch read as silence.
alignas(32) constexpr float kSilentRow[kSubbands] = {};

inline const float* BatchRow(const float (*samples)[kSubbands], int block, int count) {
    return block < count ? samples[block] : kSilentRow;
}

void MatrixBatchSse2(const SynthesisTables& t, const float (*samples)[kSubbands], int count, int active,
                     float (*rows)[64]) {
    __m128 x[32];
    for (int k = 0; k < 32; k += 4) {
        for (int j = 0; j < 4; ++j) x[k + j] = _mm_loadu_ps(BatchRow(samples, j, count) + k);
        Transpose4(x + k);
    }
    for (int k = active; k < 32; ++k) x[k] = _mm_setzero_ps();
    __m128 v[64];
    Matrix(x, v, t.dct_factor);
    for (int i = 0; i < 64; i += 4) {
        Transpose4(v + i);
        for (int j = 0; j < 4; ++j) _mm_store_ps(rows[j] + i, v[i + j]);
    }
}

VELMORA_TARGET_AVX2_FMA
void MatrixBatchAvx2(const SynthesisTables& t, const float (*samples)[kSubbands], int count, int active,
                     float (*rows)[64]) {
    __m256 x[32];
    for (int k = 0; k < 32; k += 8) {
        for (int j = 0; j < 8; ++j) x[k + j] = _mm256_loadu_ps(BatchRow(samples, j, count) + k);
        Transpose8(x + k);
    }
    for (int k = active; k < 32; ++k) x[k] = _mm256_setzero_ps();
    __m256 v[64];
    Matrix(x, v, t.dct_factor);
    for (int i = 0; i < 64; i += 8) {
        Transpose8(v + i);
        for (int j = 0; j < 8; ++j) _mm256_store_ps(rows[j] + i, v[i + j]);
    }
}

void InterleaveSse2(const int16_t* left, const int16_t* right, int16_t* pcm) {
    for (int q = 0; q < 32; q += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + q));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * q), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * q + 8), _mm_unpackhi_epi16(l, r));
    }
}
#endif

// One path's pieces: how many blocks its matrixing takes at once, and its
// matrixing, windowing and interleaving.
struct SynthesisPath {
    int batch;
    void (*matrix)(const SynthesisTables&, const float (*)[kSubbands], int, int, float (*)[64]);
    void (*window)(const SynthesisTables&, const SynthesisChannel&, int16_t*);
    void (*interleave)(const int16_t*, const int16_t*, int16_t*);
};
constexpr int kMaxBatch = 8;

SynthesisPath ChoosePath() {
    constexpr SynthesisPath plain{1, MatrixBatchPortable, WindowBlockPortable, InterleavePortable};
#if VELMORA_X86_SIMD
    return ForChosenPath(plain, SynthesisPath{4, MatrixBatchSse2, WindowBlockSse2, InterleaveSse2},
                         SynthesisPath{8, MatrixBatchAvx2, WindowBlockAvx2, InterleaveSse2});
#else
    return plain;
#endif
}

}  // namespace

void ResetSynthesis(SynthesisChannel& channel) {
    std::memset(channel.blocks, 0, sizeof(channel.blocks));
    channel.slot = 0;
}

void SynthesiseBlocks(SynthesisChannel* history, const float (*left)[kSubbands], const float (*right)[kSubbands],
                      int blocks, int active, int16_t* pcm) {
    static const SynthesisPath path = ChoosePath();
    const SynthesisTables& t = Tables();
    active = std::clamp(active, 0, 32);
    const int channels = right ? 2 : 1;
    const float(*samples[2])[kSubbands] = {left, right};
    alignas(32) float rows[2][kMaxBatch][64];
    alignas(32) int16_t out[2][32];
    for (int b = 0; b < blocks; b += path.batch) {
        const int count = std::min(path.batch, blocks - b);
        for (int ch = 0; ch < channels; ++ch) path.matrix(t, samples[ch] + b, count, active, rows[ch]);
        for (int j = 0; j < count; ++j) {
            int16_t* dest = pcm + (b + j) * 32 * channels;
            for (int ch = 0; ch < channels; ++ch) {
                EnterHistory(history[ch], rows[ch][j]);
                path.window(t, history[ch], channels == 1 ? dest : out[ch]);
            }
            if (channels == 2) path.interleave(out[0], out[1], dest);
        }
    }
}

void BuildSynthesisTablesOnce() { (void)Tables(); }

}  // namespace velmora::decoder
