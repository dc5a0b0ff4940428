// Random whole searches for the equivalence tests: data of every kind the
// search meets (missing values, odd values, weights of every size, ties,
// negative and NaN responses, both modes, every penalty kind), kept within
// the reference engine's reach, and the comparison of every output bit for
// bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "support/search_fixture.h"

namespace boolsplit_test {

inline int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::atoi(v) : fallback;
}

template <class T>
inline bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}
inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Empty when every output agrees, else the outputs that differ.
inline std::string differences(const Search& ref, const Search& fast) {
  std::ostringstream d;
  if (ref.ierr != fast.ierr) d << " ierr " << ref.ierr << "/" << fast.ierr;
  if (ref.ncand != fast.ncand) d << " ncand " << ref.ncand << "/" << fast.ncand;
  if (ref.ichos != fast.ichos) d << " ichos " << ref.ichos << "/" << fast.ichos;
  if (!same_bits(ref.best, fast.best)) d << " best " << ref.best << "/" << fast.best;
  if (!same_bits(ref.pen, fast.pen)) d << " pen " << ref.pen << "/" << fast.pen;
  if (!same_bits(ref.binw, fast.binw)) d << " binw " << ref.binw << "/" << fast.binw;
  if (ref.lst1 != fast.lst1) d << " lst1";
  if (ref.lst0 != fast.lst0) d << " lst0";
  if (ref.hist != fast.hist) d << " hist";
  if (!same_bits(ref.hx, fast.hx)) d << " hx";
  if (!same_bits(ref.hy, fast.hy)) d << " hy";
  return d.str();
}

// Term-set walks of the search's first step, counted with parti_, to keep
// each random search within the reference engine's reach.
inline int64_t first_step_candidates(int32_t nv, int32_t mxterm, const std::vector<int32_t>& mxsize,
                              int64_t stop_at) {
  int64_t count = 0;
  int32_t k = 1;
  std::vector<int32_t> shape(100, 0), limits(100, 0);
  shape[0] = limits[0] = 1;
  std::vector<int32_t> mem(10000);
  std::vector<int32_t> maxsize = mxsize;
  for (;;) {
    int32_t start = 1, exhausted = 0, reduced = 1, nvar = nv;
    while (count < stop_at) {
      parti_(&nvar, &k, shape.data(), mem.data(), &start, &exhausted, &reduced);
      if (exhausted != 0) break;
      ++count;
    }
    if (count >= stop_at) return count;
    int32_t more = 0;
    windup_(&more, &k, &mxterm, shape.data(), maxsize.data(), limits.data());
    if (more == 0) return count;
  }
}

struct Shape {
  int32_t mxterm;
  std::vector<int32_t> mxsize;
};

inline const std::vector<Shape> kShapes = {
    {1, {1}},       {2, {1, 1}},       {2, {2, 1}},       {2, {2, 2}},
    {2, {3, 1}},    {2, {3, 3}},       {3, {1, 1, 1}},    {3, {2, 1, 1}},
    {3, {2, 2, 2}}, {3, {3, 2, 1}},    {4, {1, 1, 1, 1}}, {4, {2, 1, 1, 1}},
    {4, {2, 2, 1, 1}}, {4, {2, 2, 2, 2}}};

// One random search; `budget` bounds candidates x observations.
inline Search random_search(uint32_t seed, std::string& about) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](int per_100) { return pick(0, 99) < per_100; };

  const Shape& shape = kShapes[pick(0, static_cast<int>(kShapes.size()) - 1)];
  int32_t nv = pick(0, 30);
  int64_t candidates = 0;
  for (;;) {
    candidates = first_step_candidates(nv, shape.mxterm, shape.mxsize, 6001);
    if (candidates <= 6000 || nv == 0) break;
    nv = nv * 2 / 3;
  }
  constexpr int64_t kBudget = 1500000;  // candidates x observations per search
  const int64_t most_n = std::min<int64_t>(5000, kBudget / std::max<int64_t>(candidates, 1));
  int32_t n = 0;
  switch (pick(0, 9)) {
    case 0: n = pick(0, 2); break;
    case 1: n = pick(3, 20); break;
    case 2: n = static_cast<int32_t>(most_n); break;
    default: n = pick(3, static_cast<int>(std::max<int64_t>(most_n, 3)));
  }

  Search s;
  s.resize(n, nv);
  s.mxterm = shape.mxterm;
  s.mxsize = shape.mxsize;
  s.isurv = chance(50) ? 1 : 0;
  const int missing = chance(35) ? pick(1, 12) : 0;  // per 100 values
  const bool odd_values = chance(8);
  std::vector<int> p1(std::max(nv, 1));
  for (auto& p : p1) p = pick(15, 85);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= nv; ++j) {
      int32_t v = pick(0, 99) < p1[j - 1] ? 1 : 0;
      if (pick(0, 99) < missing) v = -1;
      if (odd_values && pick(0, 199) == 0) v = chance(50) ? 2 : -4;
      s.at(i, j) = v;
    }
  // a planted expression of up to two terms of up to two variables
  std::vector<std::vector<int32_t>> planted;
  if (nv >= 1) {
    for (int t = pick(1, 2); t > 0; --t) {
      std::vector<int32_t> term;
      for (int m = pick(1, 2); m > 0; --m) term.push_back(pick(1, nv));
      planted.push_back(term);
    }
  }
  auto holds = [&](int32_t i) {
    for (const auto& term : planted) {
      bool all = true;
      for (int32_t v : term) all = all && s.at(i, v) == 1;
      if (all) return true;
    }
    return false;
  };
  const int weights = pick(0, 5);
  const bool ties = chance(40);
  const float effect = static_cast<float>(pick(0, 4));
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t w = 1;
    if (weights == 1) w = pick(0, 3);
    if (weights == 2) w = chance(10) ? 2000000000 : pick(1, 5);
    if (weights == 3) w = pick(-2, 4);
    s.wt[i - 1] = w;
    float y;
    if (s.isurv != 0) {
      const float rate = holds(i) ? 1.0f + effect : 1.0f;
      y = -std::log(std::uniform_real_distribution<float>(0.01f, 1.0f)(rng)) * 10.0f / rate;
      if (ties) y = std::floor(y);
      if (chance(3)) y = 0.0f;
      if (chance(3)) y = -1.0f;
      s.at(i, nv + 1) = chance(25) ? 0 : 1;
    } else {
      y = (holds(i) ? effect : 0.0f) + noise(rng);
      if (ties) y = std::round(y * 2.0f) / 2.0f;
      if (chance(5)) y = -std::fabs(y) - 0.5f;
    }
    s.y[i - 1] = y;
  }
  if (s.isurv == 0 && n > 0 && chance(4)) s.y[pick(0, n - 1)] = std::numeric_limits<float>::quiet_NaN();
  const float texps[] = {0.0f, 1.0f, 2.0f};
  s.texp = texps[pick(0, 2)];
  switch (pick(0, 9)) {
    case 0: s.pen = 0.0f; break;
    case 1: case 2: s.pen = static_cast<float>(pick(1, 30)) / 100.0f; break;
    case 3: s.pen = static_cast<float>(pick(1, 1000)); break;  // often status 2
    default: s.pen = -1.0f;
  }
  std::ostringstream a;
  a << "seed " << seed << ": n " << n << " nv " << nv << " mxterm " << s.mxterm << " mxsize";
  for (int32_t m : s.mxsize) a << " " << m;
  a << (s.isurv ? " survival" : " regression") << " missing " << missing << " weights "
    << weights << " texp " << s.texp << " pen " << s.pen;
  about = a.str();
  return s;
}

// Floors for a random search, from 1 to more than any split of its rows
// can hold: a group floor of a share of the rows (weights of every size
// make the share of weight anything), an events floor (from none) mostly
// in survival.
inline void pick_floors(Search& s, uint32_t seed, std::string& about) {
  std::mt19937 rng(seed ^ 0x5eedf1u);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int32_t n = std::max(s.n, 0);
  const int32_t group_floors[] = {1, 2, n / 20 + 1, n / 8 + 1, n / 3, n / 2 + 1};
  const int32_t event_floors[] = {0, 0, 1, 3, n / 10, n / 4};
  s.min_group = group_floors[pick(0, 5)];
  s.min_events = s.isurv != 0 || pick(0, 3) == 0 ? event_floors[pick(0, 5)] : 0;
  about += " min_group " + std::to_string(s.min_group) + " min_events " +
           std::to_string(s.min_events);
}

}  // namespace boolsplit_test
