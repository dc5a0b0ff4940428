// The runtime choice of the scoring kernels' vector unit.
#include "scoring/simd_dispatch.h"

namespace boolsplit {
namespace {

bool machine_has_avx2() {
#if BOOLSPLIT_HAVE_AVX2_VARIANT
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
#else
  return false;
#endif
}

bool& baseline_requested() {
  static bool requested = false;
  return requested;
}

}  // namespace

bool use_avx2() {
  static const bool available = machine_has_avx2();
  return available && !baseline_requested();
}

void request_baseline_kernels(bool baseline) { baseline_requested() = baseline; }

}  // namespace boolsplit
