// Helpers of the AVX-512 kernels: the eight lanes' words of a group in one
// register. Only for functions compiled for AVX-512 (BOOLSPLIT_TARGET_AVX512).
#pragma once

#include <cstdint>

#include "scoring/simd_dispatch.h"

#if BOOLSPLIT_HAVE_AVX512_VARIANT
#include <immintrin.h>

namespace boolsplit {

static_assert(kLanes == 8, "the AVX-512 kernels hold the kLanes passes in one register");

// Word w of lane j's bitset g[j] in element j.
BOOLSPLIT_TARGET_AVX512 inline __attribute__((always_inline)) __m512i lane_words(
    const uint64_t* const* g, int32_t w) {
  return _mm512_set_epi64(
      static_cast<long long>(g[7][w]), static_cast<long long>(g[6][w]),
      static_cast<long long>(g[5][w]), static_cast<long long>(g[4][w]),
      static_cast<long long>(g[3][w]), static_cast<long long>(g[2][w]),
      static_cast<long long>(g[1][w]), static_cast<long long>(g[0][w]));
}

}  // namespace boolsplit
#endif
