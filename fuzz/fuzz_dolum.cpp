// dolum_: one whole search on a small problem (up to 30 observations, now
// and then 200; 5 predictors and 2 terms, or 3 predictors and 3 terms, of
// up to 3 members, so that a call takes milliseconds), or, now and then,
// on scalars from the whole 32-bit range
// (n, nv, nwork, mxterm, mxsize) of which only those the argument check
// must reject are run. x holds n x nv values (n x (nv + 1) in survival
// mode), y and wt n, mxsize mxterm (none above 10), every output its
// stated extent; all are guarded and outputs pre-filled.
// Checked: ierr 0 to 6; status 5 exactly for the arguments the check
// rejects; 5 and 6 write nothing but ierr; 2 leaves lst1, lst0, hx, hy,
// ichos and pen alone with hist all 0; a completed search leaves two
// well-formed output lists (0, then terms of members 1..nv+1 each closed
// by a 0, nothing written after), a hull of 1 to 20 points of increasing
// sizes from 1 with nothing after it, ichos as passed or a hull size,
// pen as passed when it was not negative, hist entries of at least 0
// summing to at most ncand, dims_ = nv + 10; the inputs are as passed;
// now and then the same search runs twice and must give the same outputs,
// or runs again on the reference engine (the literal search), whose
// outputs the engine dolum_ runs (its order-free filter on) must
// reproduce bit for bit, or on that engine with the filter off (every
// pass by the ordered sums), which must agree with it as well, or runs
// through boolsplit_search on 1 to 3 threads, whose outputs must be
// dolum_'s on the same values (the predictors as the bytes the search
// takes) bit for bit.
#include <algorithm>
#include <cmath>
#include <string>

#include "boolsplit_search.h"
#include "search/search_engine.h"
#include "fuzz_support.h"
#include "scoring_data.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

constexpr int32_t kFill = -7;
constexpr float kFillF = -7.0f;

struct Problem {
  int32_t n = 0, nv = 0, nwork = 0, mxterm = 1, isurv = 0, ichos = 0;
  float pen = -1.0f, texp = 0.0f;
  std::vector<int32_t> x, wt, mxsize;
  std::vector<float> y;
};

int64_t binomial_capped(int64_t n, int64_t k) {
  if (k < 0 || k > n) return 0;
  k = std::min(k, n - k);
  __int128 v = 1;
  for (int64_t i = 1; i <= k; ++i) {
    v = v * (n - k + i) / i;
    if (v > (int64_t{1} << 40)) return int64_t{1} << 40;
  }
  return static_cast<int64_t>(v);
}

// The arguments the check before any work must reject.
bool rejected(const Problem& p) {
  if (p.nv < 0) return true;
  if (p.mxterm > 10) return true;
  if (p.mxterm >= 2) {
    for (int32_t i = 0; i < p.mxterm; ++i) {
      if (p.mxsize[i] < 1) return true;
      if (i + 1 < p.mxterm && p.mxsize[i + 1] > p.mxsize[i]) return true;
    }
  }
  if (int64_t{p.nv} + 10 > kIntMax) return true;
  if (p.n >= 1 && p.nv >= 1 &&
      int64_t{p.nwork} < (int64_t{p.n} - 1) * (int64_t{p.nv} + 10) + p.nv)
    return true;
  if (p.mxterm >= 2) {
    const int64_t N = int64_t{p.nv} + 1;
    for (int64_t s = 1; s <= std::min<int64_t>(p.mxsize[0], N); ++s)
      if (s * binomial_capped(N, s) > kIntMax) return true;
  }
  return false;
}

int64_t x_extent(const Problem& p) {
  return int64_t{std::max(p.n, 0)} * std::max(p.nv + (p.isurv != 0 ? 1 : 0), 0);
}

int32_t minimal_nwork(int32_t n, int32_t nv) {
  return (n >= 1 && nv >= 1) ? (n - 1) * (nv + 10) + nv : 0;
}

void fill_data(Reader& in, Problem& p) {
  p.x.resize(x_extent(p));
  const int64_t values = int64_t{std::max(p.n, 0)} * std::max(p.nv, 0);
  for (int64_t i = 0; i < values; ++i) p.x[i] = decode_value(in);
  for (size_t i = values; i < p.x.size(); ++i) p.x[i] = in.integer(0, 1);  // events
  p.y.resize(std::max(p.n, 0));
  for (auto& v : p.y) v = in.byte() % 4 == 0 ? in.real() : static_cast<float>(in.byte() % 16);
  p.wt.resize(std::max(p.n, 0));
  for (auto& w : p.wt) w = in.byte() % 8 == 0 ? decode_weight(in) : 1;
}

// A problem small enough for a whole search in milliseconds.
Problem small_problem(Reader& in) {
  Problem p;
  // Now and then enough observations for several 64-bit words of the
  // engine's observation sets.
  p.n = decode_count(in, in.byte() % 4 == 0 ? 200 : 30);
  p.nv = in.byte() % 8 == 0 ? in.integer(-1, 0) : in.bounded(1, 5);
  p.nv = std::min(p.nv, 5);
  p.isurv = in.integer(0, 1);
  const int32_t mxterm = in.integer(1, 3);
  p.mxterm = mxterm > 3 && mxterm <= 10 ? 3 : mxterm;  // above 10: rejected
  if (p.mxterm == 3 && p.nv > 3) p.mxterm = 2;
  p.mxsize.resize(std::clamp(p.mxterm, 0, 10));
  for (auto& s : p.mxsize) s = std::min(in.integer(1, 3), 3);
  if (in.flag()) std::sort(p.mxsize.rbegin(), p.mxsize.rend());
  p.nwork = minimal_nwork(p.n, p.nv);
  switch (in.byte() % 8) {
    case 0: p.nwork += in.bounded(1, 30); break;
    case 1: p.nwork = std::max(p.nwork - 1, kIntMin); break;
    case 2: p.nwork = in.integer(-1, 0); break;
    default: break;
  }
  // The row-form array takes nwork integers: a larger request is honoured
  // (a host may ask for it) but would only exhaust the fuzzer's memory.
  p.nwork = std::min(p.nwork, 1 << 20);
  p.pen = in.byte() % 4 == 0 ? in.real() : -1.0f;
  p.texp = in.byte() % 4 == 0 ? in.real() : 0.0f;
  p.ichos = in.byte() % 8 == 0 ? in.integer(0, 25) : 0;
  fill_data(in, p);
  return p;
}

// Scalars from the whole range; only a problem the check rejects is run
// (with arrays it must not read).
Problem wide_problem(Reader& in) {
  Problem p;
  p.n = in.integer(-1, 30);
  p.nv = in.integer(-1, 60);
  p.nwork = in.integer(-1, 2000);
  p.isurv = in.integer(0, 1);
  p.mxterm = in.integer(0, 12);
  p.mxsize.resize(std::clamp(p.mxterm, 0, 10));
  for (auto& s : p.mxsize) s = in.integer(1, 20);
  if (in.flag()) std::sort(p.mxsize.rbegin(), p.mxsize.rend());
  return p;
}

struct Outputs {
  Guarded<int32_t> lst1{BOOLSPLIT_LIST_LEN, kFill}, lst0{BOOLSPLIT_LIST_LEN, kFill};
  Guarded<float> hx{BOOLSPLIT_MAX_MODEL, kFillF}, hy{BOOLSPLIT_MAX_MODEL, kFillF};
  Guarded<int32_t> hist{BOOLSPLIT_HIST_LEN, kFill};
  Scalar<int32_t> ichos, ierr{kFill}, ncand{kFill};
  Scalar<float> pen, best{kFillF}, binw{kFillF};
  Outputs(int32_t ichos_in, float pen_in) : ichos(ichos_in), pen(pen_in) {}
  void check() const { check_all(lst1, lst0, hx, hy, hist, ichos, ierr, ncand, pen, best, binw); }
};

enum class Engine { dolum, reference, no_filter };

void call(Problem& p, Outputs& o, Engine engine = Engine::dolum) {
  Guarded<int32_t> x(p.x), wt(p.wt), mxsize(p.mxsize);
  Guarded<float> y(p.y);
  Scalar<int32_t> n(p.n), nv(p.nv), nwork(p.nwork), mxterm(p.mxterm), isurv(p.isurv);
  Scalar<float> texp(p.texp);
  if (engine != Engine::dolum) {
    boolsplit::SearchOptions options;
    options.order_free_filter = false;
    boolsplit::search_with_engine(engine == Engine::reference
                                      ? boolsplit::SearchEngine(boolsplit::run_reference_search)
                                      : boolsplit::single_thread_engine(),
                                  options, nullptr, x.data(), y.data(), wt.data(), n.p(), nv.p(), nwork.p(),
                                 o.lst1.data(), o.lst0.data(), o.hx.data(), o.hy.data(),
                                 o.ichos.p(), o.pen.p(), o.ierr.p(), o.ncand.p(), mxterm.p(),
                                 mxsize.data(), o.best.p(), o.hist.data(), o.binw.p(), texp.p(),
                                 isurv.p());
  } else {
    dolum_(x.data(), y.data(), wt.data(), n.p(), nv.p(), nwork.p(), o.lst1.data(),
           o.lst0.data(), o.hx.data(), o.hy.data(), o.ichos.p(), o.pen.p(), o.ierr.p(),
           o.ncand.p(), mxterm.p(), mxsize.data(), o.best.p(), o.hist.data(), o.binw.p(),
           texp.p(), isurv.p());
  }
  check_all(x, wt, mxsize, y, n, nv, nwork, mxterm, isurv, texp);
  o.check();
  FUZZ_CHECK(x.same_as(p.x) && wt.same_as(p.wt) && mxsize.same_as(p.mxsize) && y.same_as(p.y));
  FUZZ_CHECK(n.get() == p.n && nv.get() == p.nv && nwork.get() == p.nwork &&
             mxterm.get() == p.mxterm && isurv.get() == p.isurv && same_bits(texp.get(), p.texp));
}

bool all_fill(const Guarded<int32_t>& a) {
  return std::all_of(a.begin(), a.end(), [](int32_t v) { return v == kFill; });
}
bool all_fill(const Guarded<float>& a) {
  return std::all_of(a.begin(), a.end(), [](float v) { return v == kFillF; });
}

// An output list: 0, then terms of members 1..max_member each closed by a
// 0, at most 100 terms and 10000 members, nothing written after it.
void check_outputs(const Problem& p, const Outputs& o) {
  const int32_t st = o.ierr.get();
  FUZZ_CHECK(st >= 0 && st <= 6);
  if (st == 6) FUZZ_CHECK(!rejected(p));
  if (st != 6) FUZZ_CHECK((st == 5) == rejected(p));
  if (st == 5 || st == 6) {
    FUZZ_CHECK(all_fill(o.lst1) && all_fill(o.lst0) && all_fill(o.hx) && all_fill(o.hy) &&
               all_fill(o.hist));
    FUZZ_CHECK(o.ichos.get() == p.ichos && same_bits(o.pen.get(), p.pen));
    FUZZ_CHECK(o.ncand.get() == kFill && o.best.get() == kFillF && o.binw.get() == kFillF);
    return;
  }
  FUZZ_CHECK(dims_[0] == p.nv + 10);
  FUZZ_CHECK(o.ncand.get() >= 0);
  int64_t binned = 0;
  for (int32_t v : o.hist) {
    FUZZ_CHECK(v >= 0);
    binned += v;
  }
  FUZZ_CHECK(binned <= o.ncand.get());
  if (st == 2) {
    FUZZ_CHECK(binned == 0);
    FUZZ_CHECK(all_fill(o.lst1) && all_fill(o.lst0) && all_fill(o.hx) && all_fill(o.hy));
    FUZZ_CHECK(o.ichos.get() == p.ichos && same_bits(o.pen.get(), p.pen));
    return;
  }
  check_output_list(o.lst1, p.nv + 1, kFill, true);
  check_output_list(o.lst0, p.nv + 1, kFill, true);
  int32_t h = 0;
  while (h < BOOLSPLIT_MAX_MODEL && !same_bits(o.hx[h], kFillF)) {
    if (h > 0) FUZZ_CHECK(o.hx[h] > o.hx[h - 1]);
    FUZZ_CHECK(o.hx[h] >= 1.0f && o.hx[h] <= BOOLSPLIT_MAX_MODEL);
    ++h;
  }
  FUZZ_CHECK(h >= 1);
  FUZZ_CHECK(o.hx[0] == 1.0f);
  for (int32_t i = h; i < BOOLSPLIT_MAX_MODEL; ++i)
    FUZZ_CHECK(same_bits(o.hx[i], kFillF) && same_bits(o.hy[i], kFillF));
  bool ichos_ok = o.ichos.get() == p.ichos;
  for (int32_t i = 0; i < h; ++i)
    ichos_ok = ichos_ok || o.hx[i] == static_cast<float>(o.ichos.get());
  FUZZ_CHECK(ichos_ok);
  if (p.pen >= 0.0f) FUZZ_CHECK(same_bits(o.pen.get(), p.pen));
}

template <class T>
bool same_guarded(const Guarded<T>& a, const Guarded<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

// The same search through boolsplit_search: the outputs of dolum_ on the
// same values bit for bit. boolsplit_search takes predictors and event
// indicators as bytes, so a value a byte cannot hold reaches it as another
// value (16908287 as -1, missing; 10000 as 16); dolum_ then runs again on
// the values the search got, and its outputs are the ones to match.
void check_search_api(const Problem& p, const Outputs& dolum_outputs, int32_t threads) {
  if (p.n < 0 || p.nv < 0 || p.mxterm < 1 || p.mxterm > 10) return;
  Problem bytes = p;
  bool narrowed = false;
  for (int32_t& v : bytes.x) {
    const int32_t was = v;
    v = static_cast<int8_t>(v);
    narrowed = narrowed || v != was;
  }
  Outputs narrowed_outputs(p.ichos, p.pen);
  if (narrowed) {
    call(bytes, narrowed_outputs);
    check_outputs(bytes, narrowed_outputs);
  }
  const Outputs& o = narrowed ? narrowed_outputs : dolum_outputs;
  std::vector<int8_t> x(static_cast<size_t>(p.n) * p.nv), event;
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int8_t>(bytes.x[i]);
  if (p.isurv != 0) {
    for (size_t i = x.size(); i < bytes.x.size(); ++i) {
      event.push_back(static_cast<int8_t>(bytes.x[i]));
    }
  }
  boolsplit_data d{p.n, p.nv, x.data(), p.y.data(), p.isurv != 0 ? event.data() : nullptr,
                   p.wt.data()};
  boolsplit_options opt;
  boolsplit_options_default(&opt);
  opt.survival = p.isurv;
  opt.max_terms = p.mxterm;
  for (int32_t i = 0; i < p.mxterm; ++i) opt.max_sizes[i] = p.mxsize[i];
  opt.penalty = p.pen;
  opt.balance = p.texp;
  opt.threads = threads;
  boolsplit_result* r = nullptr;
  const int32_t status = boolsplit_search(&d, &opt, &r);
  FUZZ_CHECK(r != nullptr);
  const int32_t st = o.ierr.get();
  // boolsplit_search sizes the row form itself: only dolum_ refuses a
  // small nwork.
  Problem sized = p;
  sized.nwork = kIntMax;
  if (rejected(sized)) FUZZ_CHECK(status == 5);
  // Values dolum_ runs but the re-entrant search refuses, in words: a
  // negative weight, a penalty or balance that is not a finite number, a
  // negative balance.
  bool refused_value = !std::isfinite(p.pen) || !std::isfinite(p.texp) || p.texp < 0.0f;
  for (int32_t w : p.wt) refused_value = refused_value || w < 0;
  if (refused_value && st != 5) {
    FUZZ_CHECK(status == 5);
    const bool other_refusal = rejected(sized);
    FUZZ_CHECK(other_refusal ||
               std::string(boolsplit_result_message(r)).find(" must ") != std::string::npos ||
               std::string(boolsplit_result_message(r)).find(") is negative") != std::string::npos);
    boolsplit_result_free(r);
    return;
  }
  if (st == 5) {
    boolsplit_result_free(r);
    return;
  }
  FUZZ_CHECK(status == st);
  boolsplit_summary sum;
  FUZZ_CHECK(boolsplit_result_summary(r, &sum) == 1);
  FUZZ_CHECK(sum.candidates32 == o.ncand.get());
  FUZZ_CHECK(same_bits(sum.best, o.best.get()) && same_bits(sum.bin_width, o.binw.get()));
  std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN);
  std::vector<int32_t> hist32(BOOLSPLIT_HIST_LEN);
  boolsplit_result_histogram(r, counts.data(), hist32.data());
  for (int32_t i = 0; i < BOOLSPLIT_HIST_LEN; ++i) FUZZ_CHECK(hist32[i] == o.hist[i]);
  if (st != 2) {
    FUZZ_CHECK(same_bits(sum.penalty, o.pen.get()));
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
    FUZZ_CHECK(boolsplit_result_model(r, 0, l1.data(), l0.data(), nullptr) == 1);
    for (int32_t i = 0; i < BOOLSPLIT_LIST_LEN && o.lst1[i] != kFill; ++i) FUZZ_CHECK(l1[i] == o.lst1[i]);
    for (int32_t i = 0; i < BOOLSPLIT_LIST_LEN && o.lst0[i] != kFill; ++i) FUZZ_CHECK(l0[i] == o.lst0[i]);
    for (int32_t h = 0; h < sum.hull_points; ++h) {
      FUZZ_CHECK(same_bits(sum.hull_size[h], o.hx[h]) && same_bits(sum.hull_score[h], o.hy[h]));
    }
  }
  boolsplit_result_free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const uint8_t mode = in.byte();
  Problem p = mode % 4 == 0 ? wide_problem(in) : small_problem(in);
  if (mode % 4 == 0 && !rejected(p)) return 0;  // too large to search here
  const bool twice = mode % 8 == 1 || mode % 8 == 3;
  Outputs o(p.ichos, p.pen);
  call(p, o);
  check_outputs(p, o);
  static const bool trace = std::getenv("FUZZ_DOLUM_TRACE") != nullptr;
  if (trace) {
    std::fprintf(stderr, "n=%d nv=%d mxterm=%d surv=%d ierr=%d ncand=%d\n", p.n, p.nv, p.mxterm,
                 p.isurv, o.ierr.get(), o.ncand.get());
  }
  if (mode % 8 == 5 || mode % 8 == 7) check_search_api(p, o, 1 + mode % 3);
  if (!twice) return 0;
  Outputs again(p.ichos, p.pen);
  call(p, again,
       mode % 8 == 3 ? Engine::reference : (mode % 16 == 9 ? Engine::no_filter : Engine::dolum));
  FUZZ_CHECK(same_guarded(o.lst1, again.lst1) && same_guarded(o.lst0, again.lst0));
  FUZZ_CHECK(same_guarded(o.hx, again.hx) && same_guarded(o.hy, again.hy));
  FUZZ_CHECK(same_guarded(o.hist, again.hist));
  FUZZ_CHECK(o.ichos.get() == again.ichos.get() && o.ierr.get() == again.ierr.get() &&
             o.ncand.get() == again.ncand.get());
  FUZZ_CHECK(same_bits(o.pen.get(), again.pen.get()) && same_bits(o.best.get(), again.best.get()) &&
             same_bits(o.binw.get(), again.binw.get()));
  return 0;
}
