// The fit as a host calls it, for the fit's tests: data as a host holds
// them, runs through the shared library, the planted data of the tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "support/host_library.h"

// Calls the fit's routines in the loaded shared library by name and hands their results to the
// tests as C++ values. A test fills a Data, by hand or with planted(), passes it to run() with
// options from defaults(), and reads the returned Fit through the small getters. FIT takes a
// routine's type from its header declaration and its address from dlsym, so a missing symbol
// throws.
#define FIT(name) (::boolsplit_test::HostLibrary::instance().routine<decltype(name)>(#name))

namespace boolsplit_test {

// Data as a host holds them.
struct Data {
  int32_t n = 0, nv = 0;
  bool survival = false;
  std::vector<int8_t> x;  // n x nv column-major
  std::vector<double> y, event;
  std::vector<int32_t> wt;  // empty: no weights given
  std::vector<std::string> names;
  std::vector<const char*> name_ptrs;

  int8_t& at(int32_t i, int32_t j) { return x[size_t(j) * n + i]; }

  // The view borrows this object's buffers, so it is good only while the Data lives and its
  // vectors are unchanged. The name pointers are rebuilt on each call because editing `names` can
  // move the strings.
  boolsplit_fit_data view() {
    name_ptrs.clear();
    for (const auto& s : names) name_ptrs.push_back(s.c_str());
    return boolsplit_fit_data{n,
                              nv,
                              x.data(),
                              y.data(),
                              survival ? event.data() : nullptr,
                              wt.empty() ? nullptr : wt.data(),
                              names.empty() ? nullptr : name_ptrs.data()};
  }

  // x as int32, with the event column after it in survival mode.
  std::vector<int32_t> x32(bool with_events = true) const {
    std::vector<int32_t> out(x.begin(), x.end());
    if (survival && with_events) {
      // Only exactly 1.0 counts as an event; 0.5 or NaN becomes 0.
      for (double e : event) out.push_back(e == 1.0 ? 1 : 0);
    }
    return out;
  }
  std::vector<int32_t> weights() const { return wt.empty() ? std::vector<int32_t>(n, 1) : wt; }
  std::vector<int32_t> events32() const {
    std::vector<int32_t> out;
    for (double e : event) out.push_back(e == 1.0 ? 1 : 0);
    return out;
  }
};

struct FitFree {
  // unique_ptr skips the deleter for a null pointer, so a run that yields no fit frees nothing.
  void operator()(boolsplit_fit* f) const { FIT(boolsplit_fit_free)(f); }
};
using Fit = std::unique_ptr<boolsplit_fit, FitFree>;

inline boolsplit_fit_options defaults(bool survival = false) {
  boolsplit_fit_options o;
  FIT(boolsplit_fit_options_default)(&o);
  o.survival = survival ? 1 : 0;
  return o;
}

inline Fit run(Data& d, const boolsplit_fit_options& o, int32_t* status = nullptr) {
  const boolsplit_fit_data view = d.view();
  boolsplit_fit* f = nullptr;
  const int32_t s = FIT(boolsplit_fit_run)(&view, &o, &f);
  if (status != nullptr) *status = s;
  return Fit(f);
}

inline boolsplit_fit_summary summary_of(const Fit& f) {
  boolsplit_fit_summary s;
  // Bytes of 0xff make a field left unwritten read as -1 or NaN, not as a plausible zero.
  std::memset(&s, 0xff, sizeof s);
  EXPECT_EQ(FIT(boolsplit_fit_summary_get)(f.get(), &s), 1);
  return s;
}

inline std::vector<std::string> notes_of(const Fit& f) {
  std::vector<std::string> out;
  for (int32_t i = 0; const char* note = FIT(boolsplit_fit_note)(f.get(), i); ++i) {
    out.push_back(note);
  }
  return out;
}

inline std::string expression(const Fit& f, int32_t size, int32_t form) {
  const char* text = FIT(boolsplit_fit_expression)(f.get(), size, form);
  return text == nullptr ? "(none)" : text;
}

inline std::vector<int32_t> row_groups(const Fit& f, int32_t n) {
  // A row left unwritten keeps 99; an empty result means the call did not return 1.
  std::vector<int32_t> g(size_t(n), 99);
  if (FIT(boolsplit_fit_row_groups)(f.get(), g.data()) != 1) g.clear();
  return g;
}

// The search's floats of a response (boolsplit_prepare_response).
inline std::vector<float> prepared(const Data& d, boolsplit_response& info) {
  std::vector<float> out(size_t(d.n));
  const std::vector<int32_t> wt = d.weights(), ev = d.events32();
  EXPECT_EQ(FIT(boolsplit_prepare_response)(d.n, d.y.data(), wt.data(),
                                             d.survival ? ev.data() : nullptr, d.survival,
                                             out.data(), &info),
            BOOLSPLIT_INPUT_OK);
  return out;
}

// Predictors at random with a share missing; the response (or hazard)
// follows (x1 AND x2) OR x3.
inline Data planted(int32_t n, int32_t nv, bool survival, uint32_t seed, double missing = 0.0) {
  Data d;
  d.n = n;
  d.nv = nv;
  d.survival = survival;
  d.x.assign(size_t(n) * nv, 0);
  d.y.resize(size_t(n));
  if (survival) d.event.resize(size_t(n));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) d.at(i, j) = u(rng) < 0.5 ? 1 : 0;
    // Reads the first three predictors, so nv must be at least 3.
    const bool high = (d.at(i, 0) == 1 && d.at(i, 1) == 1) || d.at(i, 2) == 1;
    if (survival) {
      // Exponential times with mean 20 or 60, made whole and at least 1: a draw of 0.5 gives 14
      // when high, 42 otherwise.
      d.y[i] = std::floor(-std::log(u(rng)) * (high ? 20.0 : 60.0)) + 1.0;
      d.event[i] = u(rng) < 0.8 ? 1 : 0;
    } else {
      d.y[i] = (high ? 3.0 : 1.0) + u(rng);
    }
    // Values go missing only after the response is set, so it follows the full data. Each cell
    // uses a draw even at share 0, which keeps the responses of a seed equal at every share.
    for (int32_t j = 0; j < nv; ++j) {
      if (u(rng) < missing) d.at(i, j) = -1;
    }
  }
  return d;
}

}  // namespace boolsplit_test
