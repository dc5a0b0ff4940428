// What every harness shares: a reader that turns the fuzzer's bytes into
// arguments, arrays exactly as large as a routine's stated extents with
// poisoned guard zones around them, and the checks made after a call.
//
// Byte format (fuzz/seeds.py writes the same format for the seed corpora):
// every value takes one tag byte; an exhausted input reads as 0 bytes.
//   integer in [lo, hi]: tag < 0xF0 gives lo + tag mod (hi - lo + 1); tags
//     0xF0.. 0xFE give the special values of kSpecialInts (the edges of the
//     capacities and of the 32-bit range), 0xFF is followed by 4 bytes of a
//     raw little-endian value.
//   real: tag < 0xE0 gives (tag - 64) / 4; 0xE0.. 0xFE the special values
//     of kSpecialReals (NaN, infinities, extremes); 0xFF is followed by 4
//     bytes of a raw float.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "boolsplit.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

#define FUZZ_CHECK(cond)                                 \
  do {                                                   \
    if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

constexpr int32_t kSpecialInts[15] = {0,   -1,   1,     kIntMax, kIntMin, kIntMax - 1, 99, 100,
                                      101, 9999, 10000, 10001,   50000,   50001,       -100};

inline float float_from_bits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

inline const float kSpecialReals[31] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    -0.0f,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    1e30f,
    -1e30f,
    0.5f,
    87864.0f,
    1e-20f,
    3e38f,
    0.1f,
    1e7f,
    16777216.0f,
    16777217.0f,
    -0.5f,
    1e-30f,
    2.882353f,
    0.03f,
    0.1875f,
    1e20f,
    -1e20f,
    1e10f,
    100.0f,
    50.0f,
    1e-7f,
    -87864.0f,
    1.0f / 3.0f,
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool empty() const { return pos_ >= size_; }

  uint32_t raw32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{byte()} << (8 * i);
    return v;
  }

  // A value of [lo, hi] most of the time, an edge value now and then.
  int32_t integer(int32_t lo, int32_t hi) {
    const uint8_t tag = byte();
    if (tag == 0xFF) return static_cast<int32_t>(raw32());
    if (tag >= 0xF0) return kSpecialInts[tag - 0xF0];
    const int64_t width = int64_t{hi} - lo + 1;
    return static_cast<int32_t>(lo + int64_t{tag} % width);
  }

  // A value of [lo, hi] only (for sizes of the harness's own buffers).
  int32_t bounded(int32_t lo, int32_t hi) {
    const int32_t v = integer(lo, hi);
    if (v >= lo && v <= hi) return v;
    const int64_t width = int64_t{hi} - lo + 1;
    return static_cast<int32_t>(lo + ((int64_t{v} % width) + width) % width);
  }

  float real() {
    const uint8_t tag = byte();
    if (tag == 0xFF) return float_from_bits(raw32());
    if (tag >= 0xE0) return kSpecialReals[tag - 0xE0];
    return (static_cast<float>(tag) - 64.0f) / 4.0f;
  }

  bool flag() { return (byte() & 1) != 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An array of exactly `n` elements (0 for n <= 0) between two guard zones.
// The guards are poisoned, so AddressSanitizer reports any read or write
// of them during the call; check() also verifies their fill afterwards.
template <class T>
class Guarded {
 public:
  static constexpr int64_t kGuard = 64;

  Guarded(int64_t n, T fill) : n_(n > 0 ? n : 0), buf_(new T[n_ + 2 * kGuard]) {
    std::memset(static_cast<void*>(buf_.get()), kGuardByte, sizeof(T) * (n_ + 2 * kGuard));
    for (int64_t i = 0; i < n_; ++i) buf_[kGuard + i] = fill;
    poison();
  }
  explicit Guarded(const std::vector<T>& v) : Guarded(static_cast<int64_t>(v.size()), T{}) {
    for (int64_t i = 0; i < n_; ++i) buf_[kGuard + i] = v[i];
  }
  ~Guarded() { unpoison(); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  T* data() { return buf_.get() + kGuard; }
  const T* data() const { return buf_.get() + kGuard; }
  int64_t size() const { return n_; }
  T& operator[](int64_t i) { return data()[i]; }
  const T& operator[](int64_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + n_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + n_; }

  // The guard zones still hold their fill.
  void check() const {
    unpoison();
    const auto* bytes = reinterpret_cast<const unsigned char*>(buf_.get());
    const size_t guard_bytes = sizeof(T) * kGuard;
    const size_t tail = sizeof(T) * (kGuard + n_);
    for (size_t i = 0; i < guard_bytes; ++i) {
      FUZZ_CHECK(bytes[i] == kGuardByte);
      FUZZ_CHECK(bytes[tail + i] == kGuardByte);
    }
    poison();
  }

  // Every element set to `value` (arrays kept from one run to the next).
  void fill(T value) {
    for (int64_t i = 0; i < n_; ++i) data()[i] = value;
  }

  std::vector<T> snapshot() const { return std::vector<T>(begin(), end()); }

  // Bit for bit equal to a snapshot.
  bool same_as(const std::vector<T>& s) const {
    return static_cast<int64_t>(s.size()) == n_ &&
           (n_ == 0 || std::memcmp(data(), s.data(), sizeof(T) * n_) == 0);
  }

 private:
  static constexpr unsigned char kGuardByte = 0xA5;

  void poison() const {
    ASAN_POISON_MEMORY_REGION(buf_.get(), sizeof(T) * kGuard);
    ASAN_POISON_MEMORY_REGION(buf_.get() + kGuard + n_, sizeof(T) * kGuard);
  }
  void unpoison() const {
    ASAN_UNPOISON_MEMORY_REGION(buf_.get(), sizeof(T) * (n_ + 2 * kGuard));
  }

  int64_t n_;
  std::unique_ptr<T[]> buf_;
};

// A scalar argument: an array of one element.
template <class T>
class Scalar : public Guarded<T> {
 public:
  explicit Scalar(T value) : Guarded<T>(1, value) {}
  T* p() { return this->data(); }
  T get() const { return (*this)[0]; }
};

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// No routine reads or writes debug_: fill it before the call, compare
// after.
class DebugBlockWatch {
 public:
  DebugBlockWatch() {
    for (size_t i = 0; i < sizeof debug_; ++i) debug_[i] = static_cast<unsigned char>(0x5A ^ i);
  }
  ~DebugBlockWatch() {
    for (size_t i = 0; i < sizeof debug_; ++i)
      FUZZ_CHECK(debug_[i] == static_cast<unsigned char>(0x5A ^ i));
  }
};

// Sum of the positive entries, as the member extent of a list whose sizes
// may be out of contract (a size of 0 or less holds no members).
inline int64_t positive_sum(const int32_t* v, int64_t n) {
  int64_t s = 0;
  for (int64_t i = 0; i < n; ++i) s += v[i] > 0 ? v[i] : 0;
  return s;
}

// Every check of the guards of a group of arrays.
template <class... A>
void check_all(const A&... arrays) {
  (arrays.check(), ...);
}

}  // namespace fuzz
