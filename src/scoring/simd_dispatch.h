// Runtime choice of the vector unit the scoring kernels use. Kernels are
// written once with the compiler's generic vector types and compiled twice
// on x86-64: for the baseline (SSE2) and with AVX2 (and POPCNT) enabled;
// other machines use the baseline alone. No variant enables fused
// multiply-add: every product and sum rounds as in the literal routines.
#pragma once

namespace boolsplit {

#if defined(__x86_64__)
#define BOOLSPLIT_HAVE_AVX2_VARIANT 1
#define BOOLSPLIT_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#else
#define BOOLSPLIT_HAVE_AVX2_VARIANT 0
#define BOOLSPLIT_TARGET_AVX2
#endif

// True when the machine (and its operating system) runs the AVX2 variants.
// The kernels take the choice as an argument (KernelChoice), so a search
// can ask for the baseline even there: both give identical results.
bool machine_has_avx2();

struct KernelChoice {
  bool avx2 = false;

  // The best variant the machine runs, or the baseline when asked for.
  static KernelChoice automatic(bool baseline_requested) {
    return KernelChoice{!baseline_requested && machine_has_avx2()};
  }
};

// Passes scored together, one per vector lane, in vectors of
// kVectorLanes doubles (two AVX2 registers, or four SSE2 registers).
constexpr int kVectorLanes = 4;
constexpr int kLanes = 2 * kVectorLanes;

typedef double LaneDoubles __attribute__((vector_size(8 * kVectorLanes)));
typedef unsigned long long LaneBits __attribute__((vector_size(8 * kVectorLanes)));

}  // namespace boolsplit
