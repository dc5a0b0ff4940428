// A zero-filled array from calloc, released when it goes out of scope;
// ok() is false when the allocation failed. The library's routines take
// their work memory this way rather than from the standard containers.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace boolsplit {

template <class T>
class Buffer {
 public:
  explicit Buffer(int64_t count)
      : data_(count > 0 ? static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)))
                        : nullptr),
        ok_(count <= 0 || data_ != nullptr) {}
  ~Buffer() { std::free(data_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  bool ok() const { return ok_; }
  T* data() { return data_; }
  T& operator[](int64_t i) { return data_[i]; }

 private:
  T* data_;
  bool ok_;
};

}  // namespace boolsplit
