// Runtime choice of the vector unit the scoring kernels use. On x86-64
// every kernel has three variants:
// - baseline: the compiler's generic vector types for SSE2;
// - AVX2: the same source compiled with AVX2 (and POPCNT) enabled;
// - AVX-512 (F, DQ, BW): eight passes in one 512-bit register, each
//   slot's group membership a mask register taken straight from the group
//   bits, and the additions of slots outside a group masked off.
// Other machines have the baseline alone. No variant lets the compiler
// fuse a product and a sum: every product and sum rounds as in the literal
// routines, in the same order in every variant, so all three give
// identical bits. (The AVX-512 log-rank walk takes fused multiply-adds
// only where it wants the exact remainder of a quotient, to round the
// quotient as the division does.)
#pragma once

namespace boolsplit {

#if defined(__x86_64__)
#define BOOLSPLIT_HAVE_AVX2_VARIANT 1
#define BOOLSPLIT_HAVE_AVX512_VARIANT 1
#define BOOLSPLIT_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#define BOOLSPLIT_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx2,popcnt")))
// AVX-512 with the per-lane population count (VPOPCNTDQ).
#define BOOLSPLIT_TARGET_AVX512_POPCOUNT \
  __attribute__((target("avx512f,avx512dq,avx512bw,avx512vpopcntdq,avx2,popcnt")))
#else
#define BOOLSPLIT_HAVE_AVX2_VARIANT 0
#define BOOLSPLIT_HAVE_AVX512_VARIANT 0
#define BOOLSPLIT_TARGET_AVX2
#define BOOLSPLIT_TARGET_AVX512
#define BOOLSPLIT_TARGET_AVX512_POPCOUNT
#endif

// The variants, narrowest first.
enum class KernelVariant : int { baseline = 0, avx2 = 1, avx512 = 2 };
constexpr KernelVariant kWidestKernelVariant = KernelVariant::avx512;

// True when this build has the variant and the machine and its operating
// system run it (the baseline always).
bool machine_runs(KernelVariant v);

// True when the machine runs the AVX-512 variant and also counts the bits
// of each 64-bit lane in one instruction (VPOPCNTDQ): the AVX-512 log-rank
// walk then reads the weights at risk as bit counts. Either way the
// results are the same.
bool machine_counts_lane_bits();

// "baseline", "avx2" or "avx512".
const char* kernel_variant_name(KernelVariant v);

// The variant a search's kernels run. The kernels take it as an argument,
// so a search can ask for a narrower variant than the machine's best: all
// give identical results. It only ever names a variant the machine runs.
class KernelChoice {
 public:
  KernelChoice() = default;  // the baseline

  // The widest variant the machine runs, or the baseline when asked for;
  // never wider than `widest`.
  static KernelChoice automatic(bool baseline_requested,
                                KernelVariant widest = kWidestKernelVariant) {
    return at_most(baseline_requested ? KernelVariant::baseline : widest);
  }

  // The widest variant the machine runs that is not wider than `widest`:
  // `widest` itself wherever machine_runs(widest).
  static KernelChoice at_most(KernelVariant widest);

  KernelVariant variant() const { return variant_; }

 private:
  explicit KernelChoice(KernelVariant v) : variant_(v) {}
  KernelVariant variant_ = KernelVariant::baseline;
};

// Passes scored together, one per vector lane: kLanes of them, in vectors
// of kVectorLanes doubles in the generic kernels (two AVX2 registers, or
// four SSE2 registers); the AVX-512 kernels hold all kLanes in one.
constexpr int kVectorLanes = 4;
constexpr int kLanes = 2 * kVectorLanes;

typedef double LaneDoubles __attribute__((vector_size(8 * kVectorLanes)));
typedef unsigned long long LaneBits __attribute__((vector_size(8 * kVectorLanes)));

}  // namespace boolsplit
