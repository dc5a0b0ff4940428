// parti_(nvar, t, shape[t], mem[sum of sizes], start, exhausted, walk),
// called as a walk: start 1, exhausted 0, then call after call (at most
// kMaxCalls) until it reports exhaustion. Out-of-contract arguments (a
// term count outside 1..10, sizes below 1 or above N, a negative N, a walk
// flag other than 0 or 1) and changes in the middle of a walk (N, the walk
// flag, a size, a smaller term count, the members array overwritten) are
// mixed in. Checked: nothing outside the arrays is touched; start reads 0
// after every call and exhausted never goes back to 0; out-of-contract
// first calls report exhaustion at once, and so does the first call after
// N, T, the shape or the walk flag changed; every term set handed out has
// each term ascending within 1..N, follows the previous one in walk order
// and, in a reduced walk, has no term inside an earlier one and
// increasing terms within a run of equal sizes; a walk that ends within
// the call budget over a small space hands out exactly the term sets a
// brute-force enumeration gives.
#include <algorithm>

#include "fuzz_support.h"

using namespace fuzz;

namespace {

constexpr int32_t kMaxCalls = 600;
using TermSet = std::vector<std::vector<int32_t>>;

std::vector<std::vector<int32_t>> combinations(int32_t n, int32_t k) {
  std::vector<std::vector<int32_t>> all;
  std::vector<int32_t> c(k);
  for (int32_t i = 0; i < k; ++i) c[i] = i + 1;
  for (;;) {
    all.push_back(c);
    int32_t i = k - 1;
    while (i >= 0 && c[i] == n - k + i + 1) --i;
    if (i < 0) return all;
    ++c[i];
    for (int32_t j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
  }
}

int64_t binomial_capped(int64_t n, int64_t k) {
  if (k < 0 || k > n) return 0;
  k = std::min(k, n - k);
  __int128 v = 1;
  for (int64_t i = 1; i <= k; ++i) {
    v = v * (n - k + i) / i;
    if (v > 1000000) return 1000000;
  }
  return static_cast<int64_t>(v);
}

bool inside(const std::vector<int32_t>& small, const std::vector<int32_t>& big) {
  return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// The reduced-walk rules on one term set.
bool admissible(const TermSet& s) {
  for (size_t m = 1; m < s.size(); ++m) {
    if (s[m].size() == s[m - 1].size() && !(s[m - 1] < s[m])) return false;
    for (size_t j = 0; j < m; ++j)
      if (inside(s[m], s[j])) return false;
  }
  return true;
}

// Every term set of the shape in walk order, or nothing when the space is
// too large to list.
bool brute_force(int32_t n, const std::vector<int32_t>& shape, bool reduced,
                 std::vector<TermSet>& out) {
  std::vector<std::vector<std::vector<int32_t>>> combos;
  int64_t space = 1;
  for (int32_t s : shape) {
    space *= binomial_capped(n, s);
    if (space > 5000) return false;
  }
  for (int32_t s : shape) combos.push_back(combinations(n, s));
  std::vector<size_t> rank(shape.size(), 0);
  for (;;) {
    TermSet s;
    for (size_t j = 0; j < shape.size(); ++j) s.push_back(combos[j][rank[j]]);
    if (!reduced || admissible(s)) out.push_back(s);
    size_t j = shape.size();
    while (j > 0 && rank[j - 1] + 1 == combos[j - 1].size()) --j;
    if (j == 0) return true;
    ++rank[j - 1];
    for (size_t i = j; i < shape.size(); ++i) rank[i] = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t n_v = in.integer(-1, 9);
  const int32_t t_arg = in.integer(0, 11);
  std::vector<int32_t> shape_v(std::clamp(t_arg, 0, 16));
  for (auto& s : shape_v) s = std::min(in.integer(1, 4), 6);
  if (in.byte() % 4 != 0) std::sort(shape_v.rbegin(), shape_v.rend());  // non-increasing
  const int32_t walk_v = in.integer(0, 1);
  // A call may search the whole space of rank tuples for the next
  // admissible one (a shape that no term set of N variables satisfies,
  // such as (6, 4, 3, 3, 3, 2, 1, 1, 1, 1) from 9, takes hours): with
  // few variables the space (in a reduced walk a run of r terms of size s
  // has C(C(N, s), r) rank tuples) is kept to a few million tuples.
  if (n_v >= 0 && n_v <= 64) {
    const bool runs = walk_v == 1 && std::is_sorted(shape_v.rbegin(), shape_v.rend());
    int64_t space = 1;
    for (size_t j = 0; j < shape_v.size(); ++j) {
      size_t r = 1;
      while (runs && j + r < shape_v.size() && shape_v[j + r] == shape_v[j]) ++r;
      const int64_t c = std::max<int64_t>(binomial_capped(n_v, shape_v[j]), 1);
      space *= runs ? std::max<int64_t>(binomial_capped(c, r), 1) : c;
      if (space > 2000000) {
        shape_v.resize(std::max<size_t>(j, 1));
        break;
      }
      j += r - 1;
    }
  }
  const int32_t terms = static_cast<int32_t>(shape_v.size());
  const int32_t t_v = t_arg >= 1 && t_arg <= 16 ? terms : t_arg;
  const uint8_t change = in.byte() % 8;  // 0-4: a change in the middle of the walk
  const int32_t change_at = in.bounded(1, 40);

  Guarded<int32_t> shape(shape_v);
  Guarded<int32_t> mem(positive_sum(shape_v.data(), terms), -9);
  Scalar<int32_t> nvar(n_v), t(t_v), start(1), exhausted(0), walk(walk_v);
  const bool in_contract = t_v >= 1 && t_v <= 10 && n_v >= 0 && (walk_v == 0 || walk_v == 1) &&
                           std::all_of(shape_v.begin(), shape_v.end(),
                                       [&](int32_t s) { return s >= 1 && s <= n_v; });
  const bool reduced = walk_v == 1;
  std::vector<TermSet> handed;
  bool changed = false, trusted = in_contract;
  for (int32_t call = 1; call <= kMaxCalls; ++call) {
    bool differs = false;
    if (call == change_at + 1 && change <= 4) {
      changed = true;
      switch (change) {
        case 0: nvar[0] = in.integer(-1, 9); differs = nvar[0] != n_v; break;
        case 1: walk[0] = in.integer(0, 1); differs = walk[0] != walk_v; break;
        case 2:
          if (terms > 0) {
            const int32_t j = in.bounded(0, terms - 1);
            shape[j] = std::min(in.integer(1, 4), 6);
            differs = shape[j] != shape_v[j];
          }
          break;
        case 3: t[0] = std::min(in.integer(0, 11), t_v); differs = t[0] != t_v; break;
        default:
          for (auto& m : mem) m = in.integer(-3, 12);
          trusted = false;
          break;
      }
    }
    parti_(nvar.p(), t.p(), shape.data(), mem.data(), start.p(), exhausted.p(), walk.p());
    check_all(shape, mem, nvar, t, start, exhausted, walk);
    FUZZ_CHECK(start.get() == 0);
    if (differs) FUZZ_CHECK(exhausted.get() != 0);
    if (exhausted.get() != 0) {
      FUZZ_CHECK(exhausted.get() == 1);
      if (call == 1 && !in_contract) trusted = false;
      break;
    }
    FUZZ_CHECK(call > 1 || in_contract);
    if (!trusted || changed) continue;
    TermSet s;
    int64_t at = 0;
    for (int32_t j = 0; j < terms; ++j) {
      std::vector<int32_t> term(mem.data() + at, mem.data() + at + shape_v[j]);
      at += shape_v[j];
      for (size_t i = 0; i < term.size(); ++i) {
        FUZZ_CHECK(term[i] >= 1 && term[i] <= n_v);
        if (i > 0) FUZZ_CHECK(term[i] > term[i - 1]);
      }
      s.push_back(term);
    }
    if (reduced) FUZZ_CHECK(admissible(s));
    if (!handed.empty()) FUZZ_CHECK(handed.back() < s);
    handed.push_back(s);
  }
  if (!trusted || changed || exhausted.get() == 0) return 0;
  if (reduced && !std::is_sorted(shape_v.rbegin(), shape_v.rend())) {
    FUZZ_CHECK(handed.empty());  // an increasing shape has no reduced walk
    return 0;
  }
  std::vector<TermSet> want;
  if (brute_force(n_v, shape_v, reduced, want)) FUZZ_CHECK(handed == want);
  return 0;
}
