// The fit's bootstrap (boolsplit_fit.h, "the bootstrap"): planted
// predictors come back in most resamples and noise rarely; the table is
// the same for any thread count; the resamples are the documented draws,
// searched by dolum_ and the library's interface; the bootstrap leaves the
// validation run alone; progress, cancellation, the reported model's rule
// and the fits that run no bootstrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "support/fit_host.h"

namespace {

using namespace boolsplit_test;

// One row of the bootstrap's term table. The -1 defaults cannot pass for a count or a flag, so a
// value the library leaves unwritten shows up in a comparison.
struct Term {
  std::vector<int32_t> members;
  int32_t count = -1, reported = -1;
  std::string text;
  bool operator==(const Term& o) const {
    return members == o.members && count == o.count && reported == o.reported && text == o.text;
  }
};

// A fit's whole bootstrap output copied out of the library, so that two fits can be compared after
// the loop that ran them has let them go.
struct Table {
  boolsplit_bootstrap_summary summary{};
  std::vector<int32_t> predictors;
  std::vector<Term> terms;
};

// Reads the table through the public getters and checks their bounds on the way. The checks are
// EXPECT, not ASSERT, because gtest's fatal assertions need a function returning void; callers
// that need a bootstrap assert bootstrapped first.
Table table_of(const Fit& f) {
  Table t;
  // A fixed nonzero fill: bytes the getter does not write are alike in two tables, so expect_same
  // can compare bytes, and a skipped field does not read as a plausible 0.
  std::memset(&t.summary, 0x7b, sizeof t.summary);
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_summary)(f.get(), &t.summary), 1)
      << FIT(boolsplit_fit_message)(f.get());
  // With no room the call only returns the number of predictors; the second call fetches the
  // counts.
  const int32_t nv = FIT(boolsplit_fit_bootstrap_predictors)(f.get(), nullptr, 0);
  t.predictors.assign(size_t(nv) + 1, -9);
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_predictors)(f.get(), t.predictors.data(), nv), nv);
  EXPECT_EQ(t.predictors.back(), -9);  // nothing past room
  t.predictors.pop_back();
  for (int32_t i = 0; i < t.summary.terms; ++i) {
    Term term;
    const int32_t size = FIT(boolsplit_fit_bootstrap_term)(f.get(), i, nullptr, 0, nullptr, nullptr);
    // A negative size, the answer for a bad index, becomes an empty vector here, not a huge
    // allocation.
    term.members.assign(size_t(std::max(size, 0)), -1);
    EXPECT_EQ(FIT(boolsplit_fit_bootstrap_term)(f.get(), i, term.members.data(), size, &term.count,
                                                &term.reported),
              size);
    term.text = FIT(boolsplit_fit_bootstrap_term_text)(f.get(), i);
    t.terms.push_back(term);
  }
  // The index one past the last term has to be refused by both getters; for an empty table that is
  // index 0.
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_term)(f.get(), t.summary.terms, nullptr, 0, nullptr, nullptr),
            -1);
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_term_text)(f.get(), t.summary.terms), nullptr);
  return t;
}

void expect_same(const Table& a, const Table& b, const std::string& about) {
  EXPECT_EQ(std::memcmp(&a.summary, &b.summary, sizeof a.summary), 0) << about;
  EXPECT_EQ(a.predictors, b.predictors) << about;
  EXPECT_TRUE(a.terms == b.terms) << about;
}

// Planted data with weights of 0 to 3, missing values and responses; with
// noise, responses that often give another model in a resample.
Data weighted_planted(int32_t n, bool survival, uint32_t seed, bool noise = false) {
  Data d = planted(n, 6, survival, seed, 0.04);
  d.wt.resize(size_t(d.n));
  // The weights run 1, 2, 3, 0 and repeat, so every fourth row stands for no unit at all.
  for (int32_t i = 0; i < d.n; ++i) d.wt[i] = (i * 5 + 1) % 4;
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal(0.0, 1.5);
  for (int32_t i = 0; noise && i < d.n; ++i) {
    // With survival only the odd rows get a random time from 1 to 100 and the even ones keep the
    // planted signal; in regression each response is shifted by normal noise.
    d.y[i] = survival ? (i % 2 == 0 ? d.y[i] : double(rng() % 100 + 1)) : d.y[i] + normal(rng);
  }
  // Row 3 has weight 0 and row 10 weight 3, so a missing response is met both on a row that takes
  // no part anyway and on one that takes 3 units out.
  d.y[3] = d.y[10] = NAN;
  return d;
}

TEST(FitBootstrap, PlantedPredictorsComeBackAndNoiseRarely) {
  for (const bool survival : {false, true}) {
    const int32_t n = survival ? 500 : 300;
    Data d = planted(n, 8, survival, 61);
    boolsplit_fit_options o = defaults(survival);
    o.bootstrap = 60;
    // The limits fit the planted expression exactly: two terms, one of 2 members and one of 1.
    o.max_terms = 2;
    o.max_sizes_count = 2;
    o.max_sizes[0] = 2;
    o.max_sizes[1] = 1;
    const Fit f = run(d, o);
    const boolsplit_fit_summary s = summary_of(f);
    ASSERT_EQ(s.bootstrapped, 1);
    EXPECT_EQ(s.bootstrap_status, 0);
    // The checks below take x1 to x3 as planted and expect these terms at the head of the table,
    // so they mean nothing unless the fit itself reports this expression.
    ASSERT_EQ(expression(f, 0, 1), "(x1 AND x2) OR x3") << "survival " << survival;
    const Table t = table_of(f);
    EXPECT_EQ(t.summary.resamples, 60);
    EXPECT_EQ(t.summary.units, n);
    EXPECT_EQ(t.summary.seed, 1u);
    EXPECT_EQ(t.summary.with_model, 60);
    for (int32_t j = 0; j < 8; ++j) {
      if (j < 3) {
        // At least 90% of the 60 resamples for a planted predictor, at most 20% for a noise one.
        EXPECT_GE(t.predictors[j], 54) << "planted x" << j + 1 << ", survival " << survival;
      } else {
        EXPECT_LE(t.predictors[j], 12) << "noise x" << j + 1 << ", survival " << survival;
      }
    }
    EXPECT_GE(t.summary.same_expression, 30) << "survival " << survival;
    // the reported terms head the table
    ASSERT_GE(t.terms.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(t.terms[i].reported, 1) << t.terms[i].text;
      // A resample with the reported expression holds each of its terms, so no reported term can
      // be counted less often than the whole expression.
      EXPECT_GE(t.terms[i].count, t.summary.same_expression);
    }
    // Which of the two comes first depends on their counts, so they are looked up in either order.
    const std::vector<std::string> heads = {t.terms[0].text, t.terms[1].text};
    EXPECT_TRUE(std::count(heads.begin(), heads.end(), "x1 AND x2") == 1 &&
                std::count(heads.begin(), heads.end(), "x3") == 1);
    // the table's order: count, then fewer members, then the members
    for (size_t i = 1; i < t.terms.size(); ++i) {
      const Term &a = t.terms[i - 1], &b = t.terms[i];
      // The comparison is strict, so a term listed twice in a row fails as well.
      EXPECT_TRUE(a.count > b.count ||
                  (a.count == b.count && (a.members.size() < b.members.size() ||
                                          (a.members.size() == b.members.size() &&
                                           a.members < b.members))))
          << a.text << " before " << b.text;
    }
    // Size 0 counts the resamples without a model, so the sizes from 0 up add up to the number of
    // resamples.
    int32_t sized = 0;
    for (int32_t k = 0; k <= BOOLSPLIT_MAX_MODEL; ++k) sized += t.summary.size_count[k];
    EXPECT_EQ(sized, 60);
  }
}

TEST(FitBootstrap, TheSameTableForAnyThreadCount) {
  for (const bool survival : {false, true}) {
    Data d = weighted_planted(200, survival, 71, true);
    boolsplit_fit_options o = defaults(survival);
    // 23 divides evenly by neither 2 nor 7, so the threads cannot all get equal shares of the
    // resamples.
    o.bootstrap = 23;
    o.seed = 12345;
    std::vector<Table> tables;
    for (const int32_t threads : {1, 2, 7}) {
      o.threads = threads;
      const Fit f = run(d, o);
      ASSERT_EQ(summary_of(f).bootstrapped, 1);
      tables.push_back(table_of(f));
    }
    expect_same(tables[0], tables[1], "1 and 2 threads");
    expect_same(tables[0], tables[2], "1 and 7 threads");
    // If nearly all resamples gave one model, the tables would agree even when threads mixed up
    // the draws; fewer than 20 of 23 alike keeps the comparisons above meaningful.
    EXPECT_LT(tables[0].summary.same_expression, 20) << "the resamples hardly differ";
    o.seed = 12346;
    const Fit other = run(d, o);
    const Table t = table_of(other);
    // The summary is left out, since it holds the seed and would differ for that alone.
    EXPECT_FALSE(t.predictors == tables[0].predictors && t.terms == tables[0].terms)
        << "another seed, the same table";
  }
}

// ---- the resamples as documented ---------------------------------------------

uint64_t splitmix(uint64_t& state) {
  // The state moves on through the reference, so successive calls give successive values of the
  // stream.
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The xoshiro256** generator, written out here so that the expected draws do not come from the
// library under test.
struct Generator {
  uint64_t s[4];
  explicit Generator(uint64_t seed) {
    // The first 8 splitmix values are thrown away and the next 4 become the state; skipping
    // another number of them changes all later draws. The seed is a copy, so the caller's stays as
    // it was.
    for (int i = 0; i < 8; ++i) splitmix(seed);
    for (uint64_t& w : s) w = splitmix(seed);
  }
  // k has to lie between 1 and 63, as a shift by 64 bits is undefined.
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
    const uint64_t result = rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
  // A number from 0 to bound - 1 without bias: the high word of the 128-bit product is the result,
  // and draws whose low word is below 2^64 mod bound are repeated. For bound 3 that remainder is
  // 1, so only a raw draw of 0 is repeated, leaving 2^64 - 1 values, a multiple of 3. bound must
  // not be 0.
  uint64_t bounded(uint64_t bound) {
    for (;;) {
      const __uint128_t m = static_cast<__uint128_t>(next()) * bound;
      if (static_cast<uint64_t>(m) >= (0 - bound) % bound) return static_cast<uint64_t>(m >> 64);
    }
  }
};

// Each resample drawn by the documented rule and searched (by dolum_ for
// the search's choice, by the re-entrant search on one thread for a size
// asked for), its model read by the reported model's rule: the fit's
// table, with weights and missing responses.
TEST(FitBootstrap, ResamplesAreTheDocumentedDrawsSearched) {
  for (const int32_t size : {BOOLSPLIT_FIT_SIZE_CHOSEN, 2}) {
    for (const bool survival : {false, true}) {
      const std::string about = "survival " + std::to_string(survival) + " size " +
                                std::to_string(size);
      Data d = weighted_planted(150, survival, 83);
      boolsplit_fit_options o = defaults(survival);
      o.bootstrap = 6;
      o.seed = 77;
      o.size = size;
      const Fit f = run(d, o);
      ASSERT_EQ(summary_of(f).bootstrapped, 1) << about;
      const Table got = table_of(f);
      std::vector<std::vector<int32_t>> reported;
      // The number of terms is not asked for: the first index past the last term returns a
      // negative size and ends the loop.
      for (int32_t t = 0;; ++t) {
        std::vector<int32_t> m(10);
        const int32_t k = FIT(boolsplit_fit_term)(f.get(), 0, 1, t, m.data(), 10);
        if (k < 0) break;
        m.resize(size_t(k));
        // Members are sorted within a term and then the terms among themselves, so that
        // expressions written in another order compare equal.
        std::sort(m.begin(), m.end());
        reported.push_back(m);
      }
      std::sort(reported.begin(), reported.end());
      ASSERT_FALSE(reported.empty()) << about;

      boolsplit_response info{};
      const std::vector<float> y = prepared(d, info);
      std::vector<int8_t> ev;
      for (double e : d.event) ev.push_back(e == 1.0 ? 1 : 0);
      std::vector<int32_t> unit_row;  // the usable rows by their weights
      for (int32_t i = 0; i < d.n; ++i) {
        if (std::isnan(d.y[i])) continue;
        // A row of weight 3 stands here three times and one of weight 0 not at all, so an even
        // draw of units picks rows in proportion to their weights. The order of the rows matters
        // too, since a draw is an index into this list.
        for (int32_t c = 0; c < d.wt[i]; ++c) unit_row.push_back(i);
      }
      EXPECT_EQ(got.summary.units, int64_t(unit_row.size())) << about;
      // One generator serves all the resamples in turn, seeded as the fit is. Made inside the
      // loop, it would give the same resample six times.
      Generator rng(77);
      std::vector<int32_t> predictors(size_t(d.nv), 0), sizes(BOOLSPLIT_MAX_MODEL + 1, 0);
      std::vector<std::pair<std::vector<int32_t>, int32_t>> terms;
      int32_t same = 0;
      for (int32_t b = 0; b < 6; ++b) {
        std::vector<int32_t> w(size_t(d.n), 0);
        // As many draws as there are units, with replacement; how often a row is drawn becomes its
        // weight, so the weights of a resample again add up to the number of units.
        for (size_t k = 0; k < unit_row.size(); ++k) ++w[unit_row[rng.bounded(unit_row.size())]];
        const boolsplit_data data{d.n, d.nv, d.x.data(), y.data(),
                                  survival ? ev.data() : nullptr, w.data()};
        std::vector<float> hx(BOOLSPLIT_MAX_MODEL, -1.0f), hy(BOOLSPLIT_MAX_MODEL, -1.0f);
        std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, -1), l0(BOOLSPLIT_LIST_LEN, -1);
        bool has = false;
        if (size == BOOLSPLIT_FIT_SIZE_CHOSEN) {
          // the search's choice: dolum_ itself
          std::vector<int32_t> x = d.x32(), ww = w, hist(BOOLSPLIT_HIST_LEN);
          // The routine gets copies, so nothing it may write to its arguments reaches the next
          // resample.
          std::vector<float> yy = y;
          // dolum_ takes its scalars by address, hence the variables. For 150 rows and 6
          // predictors nwork is 149 x 16 + 6 = 2390.
          int32_t n = d.n, nv = d.nv, isurv = survival, nwork = (n - 1) * (nv + 10) + nv;
          // These limits and the penalty below must agree with what the fit takes from its default
          // options, or the two searches differ and so do the tables.
          int32_t ichos = 0, ierr = -1, ncand = 0, mxterm = 2, mxsize[2] = {3, 1};
          float pen = -1.0f, best = 0.0f, binw = 0.0f, texp = 0.0f;
          HOST_ROUTINE(dolum_)(x.data(), yy.data(), ww.data(), &n, &nv, &nwork, l1.data(),
                               l0.data(), hx.data(), hy.data(), &ichos, &pen, &ierr, &ncand,
                               &mxterm, mxsize, &best, hist.data(), &binw, &texp, &isurv);
          ASSERT_EQ(FIT(boolsplit_status_has_results)(ierr), 1);
          has = FIT(boolsplit_split_found)(hx.data(), hy.data(), BOOLSPLIT_MAX_MODEL);
        } else {
          boolsplit_options so;
          FIT(boolsplit_options_default)(&so);
          so.survival = survival;
          so.threads = 1;
          boolsplit_result* r = nullptr;
          ASSERT_EQ(FIT(boolsplit_status_has_results)(FIT(boolsplit_search)(&data, &so, &r)), 1);
          boolsplit_summary rs;
          FIT(boolsplit_result_summary)(r, &rs);
          // Only the hull points are copied; the entries after them keep their -1.
          std::copy(rs.hull_size, rs.hull_size + rs.hull_points, hx.begin());
          std::copy(rs.hull_score, rs.hull_score + rs.hull_points, hy.begin());
          // A resample may have a split and still no model of the size asked for; it then counts
          // as one without a model.
          has = FIT(boolsplit_split_found)(hx.data(), hy.data(), BOOLSPLIT_MAX_MODEL) &&
                FIT(boolsplit_result_model)(r, size, l1.data(), l0.data(), nullptr);
          FIT(boolsplit_result_free)(r);
        }
        for (std::vector<int32_t>* lst : {&l1, &l0}) {  // the written part only
          for (size_t i = 1; i < lst->size(); ++i) {
            if ((*lst)[i] == 0 && (*lst)[i - 1] == 0) {
              // The fill starts at the second of two zeros in a row: 1 2 0 3 0 0 7 7 becomes 1 2 0
              // 3 0 -1 -1 -1. A list without such a pair stays as it is.
              std::fill(lst->begin() + std::ptrdiff_t(i), lst->end(), -1);
              break;
            }
          }
        }
        if (!has) {
          ++sizes[0];
          // The draws are already made at this point, so skipping the rest leaves the next
          // resample's draws in place.
          continue;
        }
        std::vector<std::vector<int32_t>> forms[2];
        for (int form = 0; form < 2; ++form) {
          std::vector<int32_t> counts(BOOLSPLIT_MAX_TERMS), members(BOOLSPLIT_MAX_MEMBERS);
          const std::vector<int32_t>& lst = form == 1 ? l1 : l0;
          const int32_t k = FIT(boolsplit_list_terms)(lst.data(), BOOLSPLIT_LIST_LEN, d.nv,
                                                      counts.data(), BOOLSPLIT_MAX_TERMS,
                                                      members.data(), BOOLSPLIT_MAX_MEMBERS);
          ASSERT_GE(k, 0);
          // The offset moves on by the current term's count before t does; counts of 2 and 1 put
          // the terms at offsets 0 and 2.
          for (int32_t t = 0, at = 0; t < k; at += counts[t], ++t) {
            std::vector<int32_t> term(members.begin() + at, members.begin() + at + counts[t]);
            // The lists number predictors from 1, the fit's getters from 0.
            for (int32_t& m : term) m -= 1;
            std::sort(term.begin(), term.end());
            forms[form].push_back(term);
          }
        }
        std::sort(forms[1].begin(), forms[1].end());
        // The size is the terms of both forms less 1: one term in form 1 and two in form 0 give 1
        // + 2 - 1 = 2.
        ++sizes[forms[1].size() + forms[0].size() - 1];
        // Only form 1 is compared, as a whole; this needs the sort above, since the reported terms
        // are sorted the same way.
        same += forms[1] == reported;
        // Flags, not counts: a predictor named in two terms of a model still adds 1 for the
        // resample.
        std::vector<char> named(size_t(d.nv), 0);
        for (const auto& term : forms[1]) {
          for (int32_t j : term) named[j] = 1;
          auto it = std::find_if(terms.begin(), terms.end(),
                                 [&](const auto& e) { return e.first == term; });
          if (it == terms.end()) {
            terms.emplace_back(term, 1);
          } else {
            ++it->second;
          }
        }
        for (int32_t j = 0; j < d.nv; ++j) predictors[j] += named[j];
      }
      EXPECT_EQ(got.predictors, predictors) << about;
      EXPECT_EQ(got.summary.same_expression, same) << about;
      EXPECT_EQ(std::vector<int32_t>(got.summary.size_count,
                                     got.summary.size_count + BOOLSPLIT_MAX_MODEL + 1),
                sizes)
          << about;
      if (size != BOOLSPLIT_FIT_SIZE_CHOSEN) {
        // With a size asked for, each model found has that size, so its count is the number of
        // resamples with a model.
        EXPECT_EQ(got.summary.size_count[size], got.summary.with_model) << about;
      }
      for (const auto& term : reported) {
        if (std::none_of(terms.begin(), terms.end(), [&](const auto& e) { return e.first == term; })) {
          // A reported term that no resample found still has its row in the table, with count 0.
          terms.emplace_back(term, 0);
        }
      }
      // With equal lengths, finding each of the fit's terms in the expected list is enough to
      // match them; their order is not compared here.
      ASSERT_EQ(got.terms.size(), terms.size()) << about;
      for (const Term& t : got.terms) {
        auto it = std::find_if(terms.begin(), terms.end(),
                               [&](const auto& e) { return e.first == t.members; });
        ASSERT_NE(it, terms.end()) << about << ": " << t.text;
        EXPECT_EQ(t.count, it->second) << about << ": " << t.text;
        EXPECT_EQ(t.reported, int32_t(std::count(reported.begin(), reported.end(), t.members)))
            << about << ": " << t.text;
      }
    }
  }
}

// ---- beside the rest of the fit ---------------------------------------------------

TEST(FitBootstrap, TheValidationRunIsTheSameWithOrWithout) {
  Data d = weighted_planted(150, true, 91);
  boolsplit_fit_options o = defaults(true);
  o.permutations = 7;
  o.folds = 3;
  o.seed = 4;
  const Fit without = run(d, o);
  // Nothing but the bootstrap changes between the two fits. If it drew from the validation run's
  // random numbers, the folds or permutations would shift and the comparisons below fail.
  o.bootstrap = 5;
  const Fit with = run(d, o);
  ASSERT_EQ(summary_of(with).bootstrapped, 1);
  boolsplit_validation_summary a, b;
  ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(without.get(), &a), 1);
  ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(with.get(), &b), 1);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  std::vector<double> pa(7), pb(7);
  FIT(boolsplit_fit_permuted)(without.get(), pa.data(), 7);
  FIT(boolsplit_fit_permuted)(with.get(), pb.data(), 7);
  EXPECT_EQ(pa, pb);
  boolsplit_effect ea, eb;
  ASSERT_EQ(FIT(boolsplit_fit_effect)(without.get(), BOOLSPLIT_EFFECT_HELD_OUT, &ea), 1);
  ASSERT_EQ(FIT(boolsplit_fit_effect)(with.get(), BOOLSPLIT_EFFECT_HELD_OUT, &eb), 1);
  EXPECT_EQ(std::memcmp(&ea, &eb, sizeof ea), 0);
  boolsplit_bootstrap_summary none;
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_summary)(without.get(), &none), 0);
  // A status of -1 tells a bootstrap that was not run from one that ran (0) or was cancelled (7).
  EXPECT_EQ(summary_of(without).bootstrap_status, -1);
}

struct Calls {
  std::vector<int32_t> done;
  int32_t total = -1;
  double last_share = -1.0;
  bool shares_rise = true;
  int32_t stop_at = -1;  // the call that returns nonzero
};

// Records the calls and checks each share as it comes. Nothing here locks, so the calls must not
// overlap even when the fit uses several threads.
int32_t on_progress(void* user, int32_t done, int32_t total, double share) {
  Calls& c = *static_cast<Calls*>(user);
  c.done.push_back(done);
  c.total = total;
  // The share has to equal the quotient exactly, and may repeat but not fall; last_share starts at
  // -1 so that a first share of 0 passes.
  c.shares_rise = c.shares_rise && share >= c.last_share && share == double(done) / total;
  c.last_share = share;
  // The call just recorded is included, so stop_at 1 stops at the first call; the default of -1
  // matches no count and lets the fit run on.
  return int32_t(c.done.size()) == c.stop_at ? 1 : 0;
}

TEST(FitBootstrap, ProgressAndCancellation) {
  Data d = weighted_planted(200, false, 97);
  boolsplit_fit_options o = defaults(false);
  o.bootstrap = 12;
  o.threads = 3;
  o.bootstrap_progress = on_progress;
  Calls calls;
  o.progress_user = &calls;
  const Fit f = run(d, o);
  ASSERT_EQ(summary_of(f).bootstrapped, 1);
  ASSERT_FALSE(calls.done.empty());
  EXPECT_EQ(calls.done.back(), 12);
  EXPECT_EQ(calls.total, 12);
  EXPECT_TRUE(calls.shares_rise);
  // Repeated values pass, so this asks for no particular number of calls, only that the work done
  // does not go back.
  EXPECT_TRUE(std::is_sorted(calls.done.begin(), calls.done.end()));
  EXPECT_STREQ(FIT(boolsplit_fit_message)(f.get()), "");
  // the first call stops the bootstrap; the rest of the fit stands
  for (const int32_t threads : {1, 4}) {
    Calls stop;
    stop.stop_at = 1;
    o.progress_user = &stop;
    o.threads = threads;
    // Many more resamples than above, so that plenty are still to be done when the first call asks
    // to stop.
    o.bootstrap = 400;
    const Fit c = run(d, o);
    const boolsplit_fit_summary s = summary_of(c);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.bootstrap_status, 7) << threads;
    EXPECT_EQ(s.bootstrapped, 0);
    EXPECT_STREQ(FIT(boolsplit_fit_message)(c.get()), "the bootstrap was cancelled");
    boolsplit_bootstrap_summary b;
    EXPECT_EQ(FIT(boolsplit_fit_bootstrap_summary)(c.get(), &b), 0);
    // A cancelled bootstrap leaves no partial table: no predictors, no terms and no summary.
    EXPECT_EQ(FIT(boolsplit_fit_bootstrap_predictors)(c.get(), nullptr, 0), 0);
    EXPECT_EQ(FIT(boolsplit_fit_bootstrap_term)(c.get(), 0, nullptr, 0, nullptr, nullptr), -1);
    boolsplit_groups g;
    EXPECT_EQ(FIT(boolsplit_fit_groups)(c.get(), &g), 1);
  }
}

TEST(FitBootstrap, FitsWithoutABootstrapOrWithoutAModel) {
  // the penalty too large: no results, no bootstrap
  Data d = weighted_planted(120, false, 101);
  boolsplit_fit_options o = defaults(false);
  o.bootstrap = 5;
  o.penalty = 1e6;
  const Fit refused = run(d, o);
  EXPECT_EQ(summary_of(refused).status, 2);
  EXPECT_EQ(summary_of(refused).bootstrap_status, -1);
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_predictors)(refused.get(), nullptr, 0), 0);
  // no split in the data: the resamples have no model either
  for (double& v : d.y) v = std::isnan(v) ? v : 4.0;
  // The options are used again, so the large penalty has to go, or this fit would be refused too.
  o.penalty = -1.0;
  const Fit flat = run(d, o);
  ASSERT_EQ(summary_of(flat).bootstrapped, 1) << FIT(boolsplit_fit_message)(flat.get());
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(flat.get(), 0, nullptr), 0);
  // With no terms, table_of reads none and checks that index 0 is already past the end.
  const Table t = table_of(flat);
  EXPECT_EQ(t.summary.with_model, 0);
  EXPECT_EQ(t.summary.same_expression, 0);
  EXPECT_EQ(t.summary.size_count[0], 5);
  EXPECT_EQ(t.summary.terms, 0);
  // The table still has a 0 for each predictor, unlike the refused fit, which has no predictor
  // counts at all.
  EXPECT_EQ(t.predictors, std::vector<int32_t>(size_t(d.nv), 0));
  // A null fit is answered like one without a bootstrap.
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_summary)(nullptr, nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_bootstrap_term_text)(nullptr, 0), nullptr);
}

}  // namespace
