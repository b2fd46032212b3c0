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
// halving: sums feed the even outputs, scaled differences the odd ones.
template <int N>
inline void Dct(const float* x, float* out, const float* factors) {
    if constexpr (N == 1) {
        out[0] = x[0];
    } else {
        constexpr int H = N / 2;
        float sums[H], diffs[H], even[H], odd[H];
        const float* f = factors + H - 1;
        for (int k = 0; k < H; ++k) {
            sums[k] = x[k] + x[N - 1 - k];
            diffs[k] = (x[k] - x[N - 1 - k]) * f[k];
        }
        Dct<H>(sums, even, factors);
        Dct<H>(diffs, odd, factors);
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + odd[m + 1];
        }
        out[N - 2] = even[H - 1];
        out[N - 1] = odd[H - 1];
    }
}

// Matrixing of one block into the 64 values the window reads:
// V[i] = sum_k S[k] cos((16 + i)(2k + 1) pi / 64), expressed through X = DCT(S).
inline void Matrix(const float* samples, float* v, const float* factors) {
    float x[32];
    Dct<32>(samples, x, factors);
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 32; ++i) v[i] = -x[48 - i];
    for (int i = 32; i <= 48; ++i) v[i] = -x[48 - i];
    for (int i = 49; i < 64; ++i) v[i] = -x[i - 48];
}

// Windowing of the 16 newest matrixed blocks: 32 sums of 16 products, then
// truncation toward zero after clipping to the 16-bit range.
void WindowBlockPortable(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* pcm, int stride) {
    float acc[32] = {};
    for (int age = 0; age < 16; ++age) {
        const float* v = ch.blocks[(ch.slot + age) & 15] + ((age & 1) ? 32 : 0);
        const float* w = t.window[age];
        for (int j = 0; j < 32; ++j) acc[j] += w[j] * v[j];
    }
    for (int j = 0; j < 32; ++j) {
        const float c = std::min(std::max(acc[j], -32768.0f), 32767.0f);
        pcm[j * stride] = static_cast<int16_t>(c);
    }
}

#if VELMORA_X86_SIMD
inline void StoreSamples(const int16_t* samples, int16_t* pcm, int stride) {
    if (stride == 1) {
        std::memcpy(pcm, samples, 32 * sizeof(int16_t));
    } else {
        for (int j = 0; j < 32; ++j) pcm[j * stride] = samples[j];
    }
}

void WindowBlockSse2(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* pcm, int stride) {
    __m128 acc[8];
    for (auto& a : acc) a = _mm_setzero_ps();
    for (int age = 0; age < 16; ++age) {
        const float* v = ch.blocks[(ch.slot + age) & 15] + ((age & 1) ? 32 : 0);
        const float* w = t.window[age];
        for (int q = 0; q < 8; ++q)
            acc[q] = _mm_add_ps(acc[q], _mm_mul_ps(_mm_load_ps(w + 4 * q), _mm_load_ps(v + 4 * q)));
    }
    // cvtt truncates toward zero; the clip before it keeps every value in range.
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    alignas(16) int16_t samples[32];
    for (int q = 0; q < 8; q += 2) {
        const __m128i a = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(acc[q], lo), hi));
        const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(acc[q + 1], lo), hi));
        _mm_store_si128(reinterpret_cast<__m128i*>(samples + 4 * q), _mm_packs_epi32(a, b));
    }
    StoreSamples(samples, pcm, stride);
}

VELMORA_TARGET_AVX2_FMA
void WindowBlockAvx2(const SynthesisTables& t, const SynthesisChannel& ch, int16_t* pcm, int stride) {
    __m256 acc[4];
    for (auto& a : acc) a = _mm256_setzero_ps();
    for (int age = 0; age < 16; ++age) {
        const float* v = ch.blocks[(ch.slot + age) & 15] + ((age & 1) ? 32 : 0);
        const float* w = t.window[age];
        for (int q = 0; q < 4; ++q)
            acc[q] = _mm256_fmadd_ps(_mm256_load_ps(w + 8 * q), _mm256_load_ps(v + 8 * q), acc[q]);
    }
    const __m256 lo = _mm256_set1_ps(-32768.0f), hi = _mm256_set1_ps(32767.0f);
    alignas(32) int16_t samples[32];
    for (int q = 0; q < 4; q += 2) {
        const __m256i a = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(acc[q], lo), hi));
        const __m256i b = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(acc[q + 1], lo), hi));
        // The pack works per 128-bit lane; the permute restores sample order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_store_si256(reinterpret_cast<__m256i*>(samples + 8 * q), packed);
    }
    StoreSamples(samples, pcm, stride);
}
#endif

using WindowFunction = void (*)(const SynthesisTables&, const SynthesisChannel&, int16_t*, int);

WindowFunction ChooseWindow() {
    const SimdPath path = ChosenSimdPath();
#if VELMORA_X86_SIMD
    if (path == SimdPath::kAvx2Fma) return WindowBlockAvx2;
    if (path == SimdPath::kSse2) return WindowBlockSse2;
#endif
    (void)path;
    return WindowBlockPortable;
}

}  // namespace

void ResetSynthesis(SynthesisChannel& channel) {
    std::memset(channel.blocks, 0, sizeof(channel.blocks));
    channel.slot = 0;
}

void SynthesiseBlocks(SynthesisChannel& channel, const float (*samples)[kSubbands], int blocks, int active,
                      int16_t* pcm, int stride) {
    const SynthesisTables& t = Tables();
    active = std::clamp(active, 0, 32);
    static const WindowFunction window = ChooseWindow();
    alignas(32) float input[32];
    for (int b = 0; b < blocks; ++b) {
        channel.slot = (channel.slot - 1) & 15;
        std::memcpy(input, samples[b], sizeof(float) * static_cast<size_t>(active));
        std::memset(input + active, 0, sizeof(float) * static_cast<size_t>(32 - active));
        Matrix(input, channel.blocks[channel.slot], t.dct_factor);
        window(t, channel, pcm + b * 32 * stride, stride);
    }
}

void BuildSynthesisTablesOnce() { (void)Tables(); }

}  // namespace velmora::decoder
