// Loads libboolsplit.so the way a host program does: dlopen by path and
// dlsym by exported name. Tests call routines through these pointers with
// every argument by reference, exactly as R, Python or C hosts do.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "boolsplit.h"

namespace boolsplit_test {

class HostLibrary {
 public:
  static HostLibrary& instance() {
    static HostLibrary lib(BOOLSPLIT_LIBRARY_PATH);
    return lib;
  }

  // The address of an exported routine or shared block, or a throw.
  void* symbol(const char* name) const {
    void* p = dlsym(handle_, name);
    if (p == nullptr) throw std::runtime_error(std::string("missing symbol ") + name);
    return p;
  }

  template <class F>
  F* routine(const char* name) const {
    return reinterpret_cast<F*>(symbol(name));
  }

  template <class T>
  T* block(const char* name) const {
    return static_cast<T*>(symbol(name));
  }

  const std::string& path() const { return path_; }

 private:
  explicit HostLibrary(const char* path) : path_(path) {
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  }
  void* handle_ = nullptr;
  std::string path_;
};

// Function types of the exported routines, spelled out as a host sees them.
using dolum_t = decltype(dolum_);
using idpart_t = decltype(idpart_);
using same2_t = decltype(same2_);
using hull_t = decltype(hull_);
using windup_t = decltype(windup_);
using exchng_t = decltype(exchng_);
using outtoa_t = decltype(outtoa_);
using outit_t = decltype(outit_);
using ncm_t = decltype(ncm_);
using undo_t = decltype(undo_);
using embed_t = decltype(embed_);
using parti_t = decltype(parti_);
using reduce_t = decltype(reduce_);
using trans_t = decltype(trans_);
using expand_t = decltype(expand_);
using dtaloo_t = decltype(dtaloo_);
using divi_t = decltype(divi_);
using crnch_t = decltype(crnch_);
using logrnk_t = decltype(logrnk_);
using sort2_t = decltype(sort2_);

// Shorthand: the routine `name` of the loaded library.
#define HOST_ROUTINE(name) \
  (::boolsplit_test::HostLibrary::instance().routine<::boolsplit_test::name##t>(#name))

}  // namespace boolsplit_test
