// Vector paths of the hot loops. x86-64 always has SSE2, which is the portable
// path; processors with AVX2 and FMA get a second path, chosen once at run
// time. Other architectures use plain loops.
#pragma once

namespace velmora::decoder {
enum class SimdPath { kPlain, kSse2, kAvx2Fma };
// The best path of this processor, unless VELMORA_DECODER_SIMD names a lower
// one ("plain", "sse2") for comparing the paths.
SimdPath ChosenSimdPath();

// The version of a function for the chosen path; a step without a version of
// its own for a path passes the next lower one.
template <typename Function>
Function ForChosenPath(Function plain, Function sse2, Function avx2_fma) {
    switch (ChosenSimdPath()) {
    case SimdPath::kAvx2Fma:
        return avx2_fma;
    case SimdPath::kSse2:
        return sse2;
    case SimdPath::kPlain:
        break;
    }
    return plain;
}
}  // namespace velmora::decoder

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMORA_X86_SIMD 1
#define VELMORA_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))

namespace velmora::decoder {
inline bool CpuHasAvx2Fma() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

// Transposes 8 rows of 8 values in place: the batched transforms keep one
// block or subband per lane.
VELMORA_TARGET_AVX2_FMA
inline void Transpose8(__m256* m) {
    __m256 a[8], c[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = _mm256_unpacklo_ps(m[i], m[i + 1]);
        a[i + 1] = _mm256_unpackhi_ps(m[i], m[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        c[i] = _mm256_shuffle_ps(a[i], a[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        c[i + 1] = _mm256_shuffle_ps(a[i], a[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        c[i + 2] = _mm256_shuffle_ps(a[i + 1], a[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        c[i + 3] = _mm256_shuffle_ps(a[i + 1], a[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        m[i] = _mm256_permute2f128_ps(c[i], c[i + 4], 0x20);
        m[i + 4] = _mm256_permute2f128_ps(c[i], c[i + 4], 0x31);
    }
}

inline void Transpose4(__m128* m) { _MM_TRANSPOSE4_PS(m[0], m[1], m[2], m[3]); }
}  // namespace velmora::decoder
#endif
