// Carves the per-search work areas of an engine out of one block: every
// piece 64-byte aligned, in the order taken. Run once without a block to
// learn how many bytes the pieces need, then on the block of that size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace boolsplit {

class WorkArena {
 public:
  static constexpr int64_t kAlign = 64;

  // A counting arena: take() returns nullptr and only adds up the bytes.
  WorkArena() = default;
  WorkArena(void* block, int64_t bytes) : base_(static_cast<unsigned char*>(block)), room_(bytes) {}

  // count elements of T (count <= 0 gives room for none). nullptr from a
  // counting arena, or when the block is too small (a sizing fault).
  template <class T>
  T* take(int64_t count) {
    const int64_t bytes = (count > 0 ? count : 0) * static_cast<int64_t>(sizeof(T));
    const int64_t at = used_;
    used_ += (bytes + kAlign - 1) / kAlign * kAlign + kAlign;
    if (base_ == nullptr || used_ > room_) return nullptr;
    unsigned char* p = base_ + at;
    const auto misalign = reinterpret_cast<uintptr_t>(p) % kAlign;
    if (misalign != 0) p += kAlign - static_cast<int64_t>(misalign);
    return reinterpret_cast<T*>(p);
  }

  int64_t used() const { return used_; }

 private:
  unsigned char* base_ = nullptr;
  int64_t room_ = 0;
  int64_t used_ = 0;
};

}  // namespace boolsplit
