// The vector units the machine offers the scoring kernels.
//
// A variant runs when the processor has its instructions and the operating
// system saves and restores the registers it uses: CPUID tells the first
// and, with OSXSAVE, whether XGETBV may be asked for the register state the
// system enables (XCR0): the SSE and AVX state for AVX2; for AVX-512 also
// the mask registers and both halves of the 512-bit register file.
#include "scoring/simd_dispatch.h"

#include <algorithm>
#include <cstdint>

#if BOOLSPLIT_HAVE_AVX2_VARIANT
#include <cpuid.h>
#endif

namespace boolsplit {
namespace {

struct MachineVariants {
  bool avx2 = false;
  bool avx512 = false;
  bool lane_popcount = false;  // AVX-512 and VPOPCNTDQ
};

#if BOOLSPLIT_HAVE_AVX2_VARIANT
uint64_t enabled_register_state() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (uint64_t{hi} << 32) | lo;
}
#endif

MachineVariants probe_machine() {
  MachineVariants m;
#if BOOLSPLIT_HAVE_AVX2_VARIANT
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return m;
  const bool osxsave = (ecx >> 27) & 1u;
  const bool avx = (ecx >> 28) & 1u;
  const bool popcnt = (ecx >> 23) & 1u;
  if (!osxsave || !avx || !popcnt) return m;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return m;
  const bool avx2 = (ebx >> 5) & 1u;
  const bool avx512f = (ebx >> 16) & 1u;
  const bool avx512dq = (ebx >> 17) & 1u;
  const bool avx512bw = (ebx >> 30) & 1u;
  const bool vpopcntdq = (ecx >> 14) & 1u;
  const uint64_t xcr0 = enabled_register_state();
  constexpr uint64_t kVectorState = 0x6;   // XMM, upper halves of YMM
  constexpr uint64_t kAvx512State = 0xE0;  // opmask, upper halves of ZMM 0-15, ZMM 16-31
  m.avx2 = avx2 && (xcr0 & kVectorState) == kVectorState;
  m.avx512 = m.avx2 && avx512f && avx512dq && avx512bw &&
             (xcr0 & kAvx512State) == kAvx512State;
  m.lane_popcount = m.avx512 && vpopcntdq;
#endif
  return m;
}

// What the machine runs does not change while the program runs: probed
// once, then only read.
const MachineVariants& machine_variants() {
  static const MachineVariants variants = probe_machine();
  return variants;
}

}  // namespace

bool machine_runs(KernelVariant v) {
  switch (v) {
    case KernelVariant::baseline:
      return true;
    case KernelVariant::avx2:
      return machine_variants().avx2;
    case KernelVariant::avx512:
      return machine_variants().avx512;
  }
  return false;
}

bool machine_counts_lane_bits() { return machine_variants().lane_popcount; }

const char* kernel_variant_name(KernelVariant v) {
  switch (v) {
    case KernelVariant::baseline:
      return "baseline";
    case KernelVariant::avx2:
      return "avx2";
    case KernelVariant::avx512:
      return "avx512";
  }
  return "unknown";
}

KernelChoice KernelChoice::at_most(KernelVariant widest) {
  const int from = std::min(static_cast<int>(widest), static_cast<int>(kWidestKernelVariant));
  for (int v = from; v > 0; --v) {
    const KernelVariant candidate = static_cast<KernelVariant>(v);
    if (machine_runs(candidate)) return KernelChoice(candidate);
  }
  return KernelChoice();
}

}  // namespace boolsplit
