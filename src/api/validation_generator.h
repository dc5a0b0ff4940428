// The random numbers of a validation run: SplitMix64 seeds xoshiro256**,
// whose draws give bounded integers (Lemire's multiply and reject) and
// Fisher-Yates shuffles, by the rules include/boolsplit_validation.h
// states, so that a seed gives the same permutations and folds
// everywhere.
//
// Inputs:  a SplitMix64 state (the run's seed), advanced by each seeding.
// Outputs: 64-bit draws, integers in [0, bound), shuffled vectors.
// Work:    the generator's four state words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace boolsplit {
namespace validation {

// The next SplitMix64 output; advances state.
uint64_t splitmix64(uint64_t& state);

class Xoshiro256 {
 public:
  // The state words are the next four outputs of SplitMix64 at
  // splitmix_state (which is advanced past them).
  explicit Xoshiro256(uint64_t& splitmix_state);

  uint64_t next();

  // Uniform in [0, bound), bound >= 1.
  uint64_t bounded(uint64_t bound);

  // Fisher-Yates from the last position down: for i = size-1 down to 1,
  // j = bounded(i + 1), swap positions i and j.
  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) {
      const size_t j = static_cast<size_t>(bounded(i));
      std::swap(v[i - 1], v[j]);
    }
  }

 private:
  uint64_t s_[4];
};

}  // namespace validation
}  // namespace boolsplit
