// The vector unit the machine offers the scoring kernels.
#include "scoring/simd_dispatch.h"

namespace boolsplit {
namespace {

bool machine_has_avx2_now() {
#if BOOLSPLIT_HAVE_AVX2_VARIANT
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
#else
  return false;
#endif
}

}  // namespace

bool machine_has_avx2() {
  static const bool available = machine_has_avx2_now();
  return available;
}

}  // namespace boolsplit
