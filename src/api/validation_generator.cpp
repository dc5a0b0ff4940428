// The generator of a validation run (validation_generator.h): SplitMix64,
// xoshiro256** and Lemire's bounded integers.
//
// Inputs:  a SplitMix64 state.
// Outputs: 64-bit draws and bounded integers.
// Work:    none.
#include "api/validation_generator.h"

namespace boolsplit {
namespace validation {
namespace {

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

Xoshiro256::Xoshiro256(uint64_t& splitmix_state) {
  for (uint64_t& w : s_) w = splitmix64(splitmix_state);
}

uint64_t Xoshiro256::next() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// The high word of draw x bound is uniform once the low words below
// 2^64 mod bound are rejected.
uint64_t Xoshiro256::bounded(uint64_t bound) {
  __uint128_t m = static_cast<__uint128_t>(next()) * bound;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < bound) {
    const uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<__uint128_t>(next()) * bound;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

}  // namespace validation
}  // namespace boolsplit
