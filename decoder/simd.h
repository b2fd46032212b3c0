// Vector paths of the hot loops. x86-64 always has SSE2, which is the portable
// path; processors with AVX2 and FMA get a second path, chosen once at run
// time. Other architectures use plain loops.
#pragma once

namespace velmora::decoder {
enum class SimdPath { kPlain, kSse2, kAvx2Fma };
// The best path of this processor, unless VELMORA_DECODER_SIMD names a lower
// one ("plain", "sse2") for comparing the paths.
SimdPath ChosenSimdPath();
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
}  // namespace velmora::decoder
#endif
