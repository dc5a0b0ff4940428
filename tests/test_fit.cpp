// The fit (boolsplit_fit.h) through the shared library, as a host calls
// it: every output against dolum_ bit for bit on random data of both
// modes; responses far from 0 keep their signal; the penalty message names
// the balanced best single score; the one reading of the options and
// their refusals (also written to tests/options_table.json for the front
// ends' tests); refused data; models, texts, groups, curves and new rows;
// validation figures in the caller's units; notes; the search hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "boolsplit_version.h"
#include "support/fit_host.h"
#include "support/host_library.h"

namespace {

using namespace boolsplit_test;

// The directory part of __FILE__, used to find options_table.json beside this source and
// ../examples/pbc.csv. "/src/tests/test_fit.cpp" gives "/src/tests". The cut looks for a forward
// slash, and a relative __FILE__ makes both paths relative to the directory the test runs in.
const std::string kSourceDir = [] {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/'));
}();

// ---- the fit against dolum_ ------------------------------------------------

struct Classic {
  // lst1 and lst0 are the two lists that boolsplit_classify_rows turns into row groups; hx and hy
  // are the sizes and scores of the hull points, one pair per index.
  std::vector<int32_t> lst1, lst0, hist;
  std::vector<float> hx, hy;
  // ierr starts at -9 while the fit's status starts at -1, so two statuses that nobody wrote
  // cannot pass as equal.
  int32_t ichos = 0, ierr = -9, ncand = 0;
  float pen = 0, best = 0, binw = 0;
};

// dolum_ on the floats the fit gives the search, every output pre-filled
// with -1 as a host does.
Classic classic(const Data& d, const std::vector<float>& y, int32_t mxterm,
                std::vector<int32_t> mxsize, float pen, float texp) {
  // Entries that dolum_ leaves alone keep the -1. The comparisons later cover the whole length of
  // the lists, so the fit has to deliver the same -1 after the last entry in use.
  Classic c;
  c.lst1.assign(BOOLSPLIT_LIST_LEN, -1);
  c.lst0.assign(BOOLSPLIT_LIST_LEN, -1);
  c.hist.assign(BOOLSPLIT_HIST_LEN, -1);
  c.hx.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  c.hy.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  // dolum_ takes writable pointers for its inputs and reads its scalars through pointers too, so
  // the data go in as local copies and y can stay const for the caller, who uses it again
  // afterwards.
  std::vector<int32_t> x = d.x32(), wt = d.weights();
  std::vector<float> yy = y;
  int32_t n = d.n, nv = d.nv, isurv = d.survival ? 1 : 0;
  // The length of the work array that dolum_ is told to expect, worked out in 32 bits like the
  // argument itself; the row counts of random_case keep it far below the 32-bit limit.
  int32_t nwork = (n - 1) * (nv + BOOLSPLIT_ROW_PAD) + nv;
  // The penalty travels both ways: it goes in as the requested value, -1 for the automatic one,
  // and comes back as the penalty in force, which the test compares with the fit's summary.
  c.pen = pen;
  HOST_ROUTINE(dolum_)(x.data(), yy.data(), wt.data(), &n, &nv, &nwork, c.lst1.data(),
                       c.lst0.data(), c.hx.data(), c.hy.data(), &c.ichos, &c.pen, &c.ierr,
                       &c.ncand, &mxterm, mxsize.data(), &c.best, c.hist.data(), &c.binw,
                       &texp, &isurv);
  return c;
}

// One drawn problem with the options to run it under. mxsize has exactly mxterm entries, which
// dolum_ and the fit both rely on, and about starts with the seed so that a failure can be run
// again alone.
struct RandomCase {
  Data d;
  int32_t mxterm;
  std::vector<int32_t> mxsize;
  double penalty, balance;
  std::string about;
};

// The draws made here come from one generator started with the seed, so a seed gives the same case
// again in the same build. The standard does not fix what uniform_int_distribution returns, so
// another standard library may give other cases. Adding a pick shifts the draws after it.
RandomCase random_case(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Shape {
    int32_t mxterm;
    std::vector<int32_t> mxsize;
  };
  // The sizes within a shape do not increase from one term to the next, because the option check
  // refuses such lists. The upper end of the pick below is the last index of this array and has to
  // grow with it.
  const Shape shapes[] = {{1, {1}}, {2, {1, 1}}, {2, {2, 1}}, {2, {3, 1}}, {3, {2, 1, 1}},
                          {3, {2, 2, 2}}};
  const Shape& shape = shapes[pick(0, 5)];
  // At least 30 rows and 3 predictors, which the tests that write to fixed positions of x depend
  // on. The penalty -1 and the balance 0 are placeholders until the draws further down.
  RandomCase c{planted(pick(30, 300), pick(3, 9), pick(0, 1) == 1, seed, pick(0, 1) * 0.06),
               shape.mxterm, shape.mxsize, -1.0, 0.0, ""};
  Data& d = c.d;
  // 0 leaves the weights as planted gives them, 1 draws from 0 to 3 so that some rows count for
  // nothing, and 2 draws 1 or 2 so that a row counts but may count double.
  const int weights = pick(0, 2);
  if (weights > 0) {
    d.wt.resize(size_t(d.n));
    for (int32_t& w : d.wt) w = weights == 1 ? pick(0, 3) : pick(1, 2);
  }
  // About one survival time in 31 becomes 0, the smallest time the library accepts, and about one
  // response in 41 becomes missing, so the rows the search leaves out are covered in both modes.
  for (int32_t i = 0; i < d.n; ++i) {
    if (d.survival) {
      if (pick(0, 30) == 0) d.y[i] = 0.0;
    } else {
      d.y[i] -= 2.5;  // negative responses are values
    }
    if (pick(0, 40) == 0) d.y[i] = NAN;
  }
  const double balances[] = {0.0, 1.0, 2.0};
  c.balance = balances[pick(0, 2)];
  // Draws 3, 4 and 5 fall to the default, so about half of the cases use the automatic penalty.
  // The others get 0, a small one from 0.01 to 0.30, or one from 20 to 400.
  switch (pick(0, 5)) {
    case 0: c.penalty = 0.0; break;
    case 1: c.penalty = pick(1, 30) / 100.0; break;
    case 2: c.penalty = pick(20, 400); break;  // often too large: status 2
    default: c.penalty = -1.0;
  }
  std::ostringstream a;
  a << "seed " << seed << ": n " << d.n << " nv " << d.nv << (d.survival ? " survival" : " regression")
    << " mxterm " << c.mxterm << " weights " << weights << " balance " << c.balance
    << " penalty " << c.penalty;
  c.about = a.str();
  return c;
}

// Each seed goes through the fit and through dolum_ on the same floats, and the outputs are
// compared with ==, not with a tolerance. That works because a float widened to double keeps its
// value. Cases without results or without a split end early with their own checks.
TEST(FitAgainstDolum, EveryOutputBitForBitOnRandomData) {
  int seen[2][2] = {{0, 0}, {0, 0}};  // [survival][status 2]
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    RandomCase c = random_case(seed);
    Data& d = c.d;
    boolsplit_response info{};
    const std::vector<float> y = prepared(d, info);
    // With a factor of 1 the fit's figures are in the units of the search, so they can be held
    // against dolum_'s floats without a division that would round.
    ASSERT_EQ(info.factor, 1.0) << c.about;
    boolsplit_fit_options o = defaults(d.survival);
    o.max_terms = c.mxterm;
    o.max_sizes_count = c.mxterm;
    std::copy(c.mxsize.begin(), c.mxsize.end(), o.max_sizes);
    o.penalty = c.penalty;
    o.balance = c.balance;
    // One to three threads in turn: seed 1 runs on 2, seed 2 on 3, seed 3 on 1. dolum_ is told
    // nothing of threads, so a result that depended on their number would show here.
    o.threads = 1 + int32_t(seed % 3);
    o.min_group = 0;  // dolum_ has no floors
    o.min_events = 0;
    int32_t status = -1;
    const Fit f = run(d, o, &status);
    ASSERT_NE(f, nullptr) << c.about;
    const boolsplit_fit_summary s = summary_of(f);
    // The given penalty is rounded to a float before the call. The fit has to round it the same
    // way, because its summary is compared with the value dolum_ hands back: 0.07 is not the same
    // number as a float and as a double.
    const Classic k = classic(d, y, c.mxterm, c.mxsize, c.penalty < 0 ? -1.0f : float(c.penalty),
                              float(c.balance));
    ASSERT_EQ(status, k.ierr) << c.about << ": " << FIT(boolsplit_fit_message)(f.get());
    seen[d.survival][status == 2] += 1;
    EXPECT_EQ(s.shift, info.shift) << c.about;
    // Status 2 leaves no model, histogram or hull to compare. What remains is the best single
    // score that the message is built on, taken here from the library's own routine under the same
    // balance, and the absence of a reported model.
    if (status == 2) {
      float single = -1.0f;
      std::vector<int32_t> x = d.x32(), wt = d.weights();
      FIT(boolsplit_best_single_score_balanced)(x.data(), y.data(), wt.data(), d.n, d.nv,
                                                 d.survival, float(c.balance), &single);
      EXPECT_EQ(s.best_single, double{single}) << c.about;
      EXPECT_EQ(FIT(boolsplit_fit_model_get)(f.get(), 0, nullptr), 0);
      continue;
    }
    ASSERT_EQ(s.has_results, 1) << c.about;
    // every figure is dolum_'s float, in units whose factor is 1
    EXPECT_EQ(s.best, double{k.best}) << c.about;
    EXPECT_EQ(s.penalty, double{k.pen}) << c.about;
    EXPECT_EQ(s.bin_width, double{k.binw}) << c.about;
    EXPECT_EQ(s.chosen_size, k.ichos) << c.about;
    EXPECT_EQ(s.candidates, int64_t{k.ncand}) << c.about;
    // dolum_ has no output for the number of hull points; it follows from the sizes in hx, whose
    // unused tail still holds the -1 of the prefill.
    const int32_t points = FIT(boolsplit_hull_points)(k.hx.data(), BOOLSPLIT_MAX_MODEL);
    ASSERT_EQ(s.hull_points, points) << c.about;
    for (int32_t i = 0; i < points; ++i) {
      EXPECT_EQ(float(s.hull_size[i]), k.hx[i]) << c.about;
      EXPECT_EQ(s.hull_score[i], double{k.hy[i]}) << c.about;
      // dolum_ does not return penalised scores, so they are worked out here from its score and
      // the float penalty it used, by the library function made for it.
      EXPECT_EQ(s.hull_penalised[i],
                double{FIT(boolsplit_penalised_score)(k.hy[i], k.pen, s.hull_size[i])})
          << c.about;
    }
    // Starting from -5 shows a bin that the call did not write, since dolum_'s histogram was
    // prefilled with -1. The counts are widened to 64 bits before they are compared.
    std::vector<int64_t> hist(BOOLSPLIT_HIST_LEN, -5);
    ASSERT_EQ(FIT(boolsplit_fit_histogram)(f.get(), hist.data()), 1);
    EXPECT_EQ(hist, std::vector<int64_t>(k.hist.begin(), k.hist.end())) << c.about;
    // A search can end with results and still hold no split. The fit must then say so and report
    // no model, and the list and group checks below have nothing to work on.
    const bool found = FIT(boolsplit_split_found)(k.hx.data(), k.hy.data(), BOOLSPLIT_MAX_MODEL);
    EXPECT_EQ(s.split_found, int32_t{found}) << c.about;
    if (!found) {
      EXPECT_EQ(FIT(boolsplit_fit_model_get)(f.get(), 0, nullptr), 0) << c.about;
      continue;
    }
    // Prefilled with 7, so that a tail the call leaves unwritten differs from the -1 that dolum_'s
    // lists hold there.
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, 7), l0(BOOLSPLIT_LIST_LEN, 7);
    ASSERT_EQ(FIT(boolsplit_fit_model_lists)(f.get(), 0, l1.data(), l0.data(), BOOLSPLIT_LIST_LEN),
              1);
    EXPECT_EQ(l1, k.lst1) << c.about;
    EXPECT_EQ(l0, k.lst0) << c.about;
    boolsplit_fit_model m{};
    // Size 0 asks for the reported model. No size was requested in these options, so it has to be
    // the chosen one as well, which the next two checks confirm.
    ASSERT_EQ(FIT(boolsplit_fit_model_get)(f.get(), 0, &m), 1);
    EXPECT_EQ(m.chosen, 1);
    EXPECT_EQ(m.reported, 1);
    EXPECT_EQ(s.size, m.size);
    for (int32_t i = 0; i < points; ++i) {
      // The hull lists points in order of their index, not by size, so the point of the chosen
      // size is looked up before its score is compared.
      if (s.hull_size[i] == k.ichos) {
        EXPECT_EQ(m.search_score, k.hy[i]) << c.about;
      }
    }
    // the groups: the library's table of dolum_'s model
    const std::vector<int32_t> x = d.x32(false), wt = d.weights(), ev = d.events32();
    // dolum_ returns lists, not groups. The rows are therefore classified from its lists, and the
    // fit's row groups must agree with that code by code.
    std::vector<int32_t> codes(size_t(d.n));
    ASSERT_EQ(FIT(boolsplit_classify_rows)(d.n, d.nv, x.data(), y.data(), wt.data(),
                                           k.lst1.data(), k.lst0.data(), BOOLSPLIT_LIST_LEN,
                                           codes.data()),
              0);
    EXPECT_EQ(row_groups(f, d.n), codes) << c.about;
    // The table is built from the caller's responses d.y, not from the floats of the search.
    // memcmp compares the whole struct by its bits, which also lets a figure that is NaN in both
    // tables count as equal; both start from {} so fields left alone agree.
    boolsplit_groups want{}, got{};
    FIT(boolsplit_group_table)(d.n, codes.data(), d.y.data(), wt.data(),
                               d.survival ? ev.data() : nullptr, c.balance, &want);
    ASSERT_EQ(FIT(boolsplit_fit_groups)(f.get(), &got), 1);
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << c.about;
  }
  // Without these counts the loop could pass on cases that hardly check anything. In each mode
  // more than five searches must give results and at least one must end in status 2; changing
  // random_case or the seeds may upset that.
  for (int mode = 0; mode < 2; ++mode) {
    EXPECT_GT(seen[mode][0], 5) << "mode " << mode << ": too few searches with results";
    EXPECT_GT(seen[mode][1], 0) << "mode " << mode << ": no penalty too large";
  }
}

// The best single score without shared blocks is the score of dolum_'s
// search of single predictors, with and without the balance weight, also
// on predictor values the search reads as neither missing nor 0 or 1.
TEST(FitAgainstDolum, BestSingleScoresAreTheClassicSearchs) {
  for (uint32_t seed = 200; seed < 216; ++seed) {
    RandomCase c = random_case(seed);
    Data& d = c.d;
    boolsplit_response info{};
    const std::vector<float> y = prepared(d, info);
    std::vector<int32_t> x = d.x32(), wt = d.weights();
    // Seeds 200, 204, 208 and 212 carry the values 2 and -4. Both positions exist, as random_case
    // draws at least 30 rows and 3 predictors. The fit itself refuses such values, so the routines
    // are called directly.
    if (seed % 4 == 0) x[3] = 2, x[size_t(d.n) + 5] = -4;
    for (const float balance : {0.0f, 1.0f}) {
      std::vector<int32_t> lst1(BOOLSPLIT_LIST_LEN, -1), lst0(BOOLSPLIT_LIST_LEN, -1);
      std::vector<int32_t> hist(BOOLSPLIT_HIST_LEN);
      std::vector<float> hx(BOOLSPLIT_MAX_MODEL, -1.0f), hy(BOOLSPLIT_MAX_MODEL, -1.0f);
      std::vector<int32_t> xx = x, ww = wt;
      std::vector<float> yy = y;
      // The same work length as in classic, with the padding written as 10. The largest case, 300
      // rows and 9 predictors, gives 299 * 19 + 9 = 5690.
      int32_t n = d.n, nv = d.nv, isurv = d.survival, nwork = (n - 1) * (nv + 10) + nv;
      // One term of size 1 confines dolum_ to single predictors, so its first hull point is the
      // best of them. A penalty of 0 cannot be too large, since a score only has to reach twice
      // the penalty.
      int32_t ichos = 0, ierr = -1, ncand = 0, mxterm = 1, mxsize = 1;
      float pen = 0.0f, best = 0.0f, binw = 0.0f, texp = balance;
      HOST_ROUTINE(dolum_)(xx.data(), yy.data(), ww.data(), &n, &nv, &nwork, lst1.data(),
                           lst0.data(), hx.data(), hy.data(), &ichos, &pen, &ierr, &ncand,
                           &mxterm, &mxsize, &best, hist.data(), &binw, &texp, &isurv);
      // A first hull size below 1 means that no single predictor split the rows: the slot still
      // holds -1 or a size of 0. The routines report that as a score of 0.
      const float want = hx[0] >= 1.0f ? hy[0] : 0.0f;
      float got = -1.0f;
      // A balance of 0 goes to the routine that has no balance argument and 1 to the balanced one,
      // so the two entry points are each tied to dolum_ under the setting they stand for.
      const int32_t status = balance == 0.0f
          ? FIT(boolsplit_best_single_score)(x.data(), yy.data(), wt.data(), d.n, d.nv,
                                             d.survival, &got)
          : FIT(boolsplit_best_single_score_balanced)(x.data(), y.data(), wt.data(), d.n, d.nv,
                                                      d.survival, balance, &got);
      EXPECT_EQ(status, ierr) << c.about;
      EXPECT_EQ(got, want) << c.about << " balance " << balance;
    }
  }
  // Starts at 1 so that the check below proves the refused call wrote 0. The first call has no
  // rows and the second claims 5 rows with no arrays; both must return 5 without reading through
  // the null pointers.
  float score = 1.0f;
  EXPECT_EQ(FIT(boolsplit_best_single_score)(nullptr, nullptr, nullptr, 0, 3, 0, &score), 5);
  EXPECT_EQ(score, 0.0f);
  EXPECT_EQ(FIT(boolsplit_best_single_score_balanced)(nullptr, nullptr, nullptr, 5, 3, 0, 1.0f,
                                                       &score),
            5);
}

// The best expression of every size and a reported size of the caller's
// choice: the size rows of boolsplit_search on the same floats.
TEST(FitAgainstDolum, ModelsOfEverySizeAreTheSearchsSizeRows) {
  for (const bool survival : {false, true}) {
    Data d = planted(250, 7, survival, 31, 0.04);
    boolsplit_response info{};
    const std::vector<float> y = prepared(d, info);
    std::vector<int8_t> ev;
    // Just an event of exactly 1.0 becomes 1; other values, NaN among them, become 0. In
    // regression the vector is not handed over at all.
    for (double e : d.event) ev.push_back(e == 1.0 ? 1 : 0);
    const std::vector<int32_t> wt = d.weights();
    const boolsplit_data data{d.n, d.nv, d.x.data(), y.data(), survival ? ev.data() : nullptr,
                              wt.data()};
    boolsplit_options so;
    FIT(boolsplit_options_default)(&so);
    so.survival = survival;
    so.max_terms = 3;
    // The search wants the size of each term written out, here 2, 2, 2. The fit below is given the
    // single value 2, which it reads as standing for all three terms, so both run the same shape.
    so.max_sizes[0] = 2;
    so.max_sizes[1] = so.max_sizes[2] = 2;
    boolsplit_fit_options o = defaults(survival);
    o.max_terms = 3;
    o.max_sizes_count = 1;
    o.max_sizes[0] = 2;
    o.min_group = 60;  // binding: without it a best expression holds fewer rows
    const Fit f = run(d, o);
    const boolsplit_fit_summary s = summary_of(f);
    // the search under the fit's floors
    so.min_group = s.min_group;
    so.min_events = s.min_events;
    boolsplit_result* r = nullptr;
    ASSERT_EQ(FIT(boolsplit_search)(&data, &so, &r), 0);
    {
      // A control search without floors. At least one size must then have a different best score;
      // otherwise the comparison with the fit would pass even if the fit ignored its floors.
      boolsplit_options free_of_floors = so;
      free_of_floors.min_group = free_of_floors.min_events = 0;
      boolsplit_result* q = nullptr;
      ASSERT_EQ(FIT(boolsplit_search)(&data, &free_of_floors, &q), 0);
      bool differs = false;
      for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
        float a = 0.0f, b = 0.0f;
        FIT(boolsplit_result_model)(r, size, nullptr, nullptr, &a);
        FIT(boolsplit_result_model)(q, size, nullptr, nullptr, &b);
        differs = differs || a != b;
      }
      EXPECT_TRUE(differs) << "the floors leave every size's best as it was";
      FIT(boolsplit_result_free)(q);
    }
    int32_t rows = 0;
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      boolsplit_size_row row{};
      std::vector<int32_t> a1(BOOLSPLIT_LIST_LEN), a0(BOOLSPLIT_LIST_LEN);
      std::vector<int32_t> b1(BOOLSPLIT_LIST_LEN, 5), b0(BOOLSPLIT_LIST_LEN, 5);
      // The return value tells whether the search has an expression of this size. The fit must
      // have one for exactly the same sizes, and sizes without one are skipped before their lists
      // and figures are read.
      const int32_t has = FIT(boolsplit_size_row_get)(r, size, &row, a1.data(), a0.data());
      boolsplit_fit_model m{};
      ASSERT_EQ(FIT(boolsplit_fit_model_get)(f.get(), size, &m), has) << size;
      if (has == 0) continue;
      ++rows;
      ASSERT_EQ(FIT(boolsplit_fit_model_lists)(f.get(), size, b1.data(), b0.data(),
                                               BOOLSPLIT_LIST_LEN),
                1);
      EXPECT_EQ(a1, b1) << size;
      EXPECT_EQ(a0, b0) << size;
      EXPECT_EQ(m.size, size);
      // search_score is the float of the search, and score is the same figure in the caller's
      // units. The next line expects both to agree with the row, which holds when the score factor
      // is 1.
      EXPECT_EQ(m.search_score, row.score);
      EXPECT_EQ(m.score, double{row.score});
      EXPECT_EQ(m.penalised, double{row.penalised});
      EXPECT_EQ(m.on_hull, row.on_hull);
      EXPECT_EQ(m.chosen, row.chosen);
      EXPECT_EQ(m.chosen, int32_t{size == s.chosen_size});
      EXPECT_EQ(m.reported, int32_t{size == s.size});
      // the terms, one by one, are the list's
      std::vector<int32_t> rebuilt{0};
      // Rebuilds the list from the terms. A list begins with 0, holds the members of a term as
      // position plus 1, and closes each term with 0: (x1 AND x2) OR x3 is 0, 1, 2, 0, 3, 0.
      // fit_term counts predictors from 0, hence the added 1.
      for (int32_t t = 0; t < m.terms; ++t) {
        std::vector<int32_t> members(BOOLSPLIT_MAX_MEMBERS);
        const int32_t count =
            FIT(boolsplit_fit_term)(f.get(), size, 1, t, members.data(), BOOLSPLIT_MAX_MEMBERS);
        for (int32_t k = 0; k < count; ++k) rebuilt.push_back(members[k] + 1);
        rebuilt.push_back(0);
      }
      // Terms are counted from 0, so m.terms is the first position past the last one, and asking
      // for it must give -1 instead of a count.
      EXPECT_EQ(FIT(boolsplit_fit_term)(f.get(), size, 1, m.terms, nullptr, 0), -1);
      EXPECT_EQ(std::vector<int32_t>(b1.begin(), b1.begin() + rebuilt.size()), rebuilt);
      // The entry right after the closing 0 of the last term is -1, which marks the end of the
      // list.
      EXPECT_EQ(b1[rebuilt.size()], -1);
    }
    EXPECT_GE(rows, 3);
    // sizes is the largest size with an expression, not the number of such sizes: with expressions
    // of sizes 1, 2 and 4 it is 4. The loop keeps the last hit for that reason.
    EXPECT_EQ(s.sizes, [&] {
      int32_t last = 0;
      for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
        if (FIT(boolsplit_size_row_get)(r, size, nullptr, nullptr, nullptr) == 1) last = size;
      }
      return last;
    }());
    // a reported size of the caller's choice: its lists, its groups
    for (int32_t size = 1; size <= s.sizes; ++size) {
      // Looks for the smallest size that has an expression and was not chosen by the search. One
      // fit with that size is enough, so the loop ends with the break after it.
      if (FIT(boolsplit_fit_model_get)(f.get(), size, nullptr) == 0 || size == s.chosen_size) {
        continue;
      }
      o.size = size;
      const Fit g = run(d, o);
      boolsplit_fit_model m{};
      ASSERT_EQ(FIT(boolsplit_fit_model_get)(g.get(), 0, &m), 1);
      EXPECT_EQ(m.size, size);
      EXPECT_EQ(m.reported, 1);
      EXPECT_EQ(m.chosen, 0);
      // The reported model of the new fit is the expression that the first fit already held for
      // this size: asking for a size changes what is reported, not what the search finds.
      EXPECT_EQ(expression(g, 0, 1), expression(f, size, 1));
      EXPECT_EQ(summary_of(g).size, size);
      std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN), codes(size_t(d.n));
      FIT(boolsplit_fit_model_lists)(g.get(), 0, l1.data(), l0.data(), BOOLSPLIT_LIST_LEN);
      const std::vector<int32_t> x = d.x32(false);
      FIT(boolsplit_classify_rows)(d.n, d.nv, x.data(), y.data(), wt.data(), l1.data(),
                                   l0.data(), BOOLSPLIT_LIST_LEN, codes.data());
      EXPECT_EQ(row_groups(g, d.n), codes);
      break;
    }
    // a size the search did not reach: no model, and a note says so
    o.size = BOOLSPLIT_MAX_MODEL;
    // Three terms of at most two members cannot reach size 20, so the request finds nothing. The
    // fit still comes back, but its model, groups and size are empty.
    const Fit none = run(d, o);
    EXPECT_EQ(FIT(boolsplit_fit_model_get)(none.get(), 0, nullptr), 0);
    EXPECT_EQ(FIT(boolsplit_fit_groups)(none.get(), nullptr), 0);
    EXPECT_EQ(summary_of(none).size, 0);
    EXPECT_EQ(notes_of(none),
              std::vector<std::string>{"the search found no expression of size 20: no model is "
                                       "reported"});
    FIT(boolsplit_result_free)(r);
  }
}

// ---- responses far from 0 ---------------------------------------------------

// A signal of 2 on y + c: every value a multiple of 1/8, so that y + c
// holds y exactly even at 1e15. Before the search's floats saw y + c,
// 1e8 and more left no trace of the signal.
TEST(FitResponse, AnOffsetKeepsTheModelGroupsAndScores) {
  Data base = planted(400, 6, false, 41);
  std::mt19937 rng(42);
  // Replaces planted's response by one with a known answer. Low rows lie from 0 to 0.875 and high
  // rows from 2 to 2.875, so the two do not overlap and the rule x1 AND x2, or x3, separates them
  // fully.
  for (int32_t i = 0; i < base.n; ++i) {
    const bool high = (base.at(i, 0) == 1 && base.at(i, 1) == 1) || base.at(i, 2) == 1;
    base.y[i] = (high ? 2.0 : 0.0) + double(rng() % 8) / 8.0;
  }
  const Fit reference = run(base, defaults());
  const boolsplit_fit_summary rs = summary_of(reference);
  ASSERT_EQ(rs.status, 0);
  ASSERT_EQ(expression(reference, 0, 1), "(x1 AND x2) OR x3");
  boolsplit_groups rg{};
  FIT(boolsplit_fit_groups)(reference.get(), &rg);
  // An offset of 0 is the control. Near 1e15, between 2^49 and 2^50, doubles are exactly 1/8
  // apart, so steps of 1/8 survive the addition; a much larger offset would damage the data before
  // the library saw them.
  for (const double c : {0.0, 1e8, -1e8, 1e9, -1e9, 1e15, -1e15}) {
    Data d = base;
    for (double& v : d.y) v += c;
    const Fit f = run(d, defaults());
    const boolsplit_fit_summary s = summary_of(f);
    EXPECT_EQ(s.status, 0) << c;
    EXPECT_EQ(expression(f, 0, 1), expression(reference, 0, 1)) << c;
    EXPECT_EQ(expression(f, 0, 0), expression(reference, 0, 0)) << c;
    EXPECT_EQ(row_groups(f, d.n), row_groups(reference, base.n)) << c;
    // Scores do not change when a constant is added to the responses. The small relative tolerance
    // leaves room for rounding on the way through the shifted floats.
    EXPECT_NEAR(s.best, rs.best, 1e-6 * rs.best) << c;
    EXPECT_EQ(notes_of(f), std::vector<std::string>{}) << c;
    boolsplit_groups g{};
    ASSERT_EQ(FIT(boolsplit_fit_groups)(f.get(), &g), 1);
    EXPECT_NEAR(g.score, rg.score, 1e-6 * rg.score) << c;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(g.group[k].rows, rg.group[k].rows) << c;
      // Means are in the caller's units, so the offset comes back in them, while the row counts
      // and the score stay as they were.
      EXPECT_DOUBLE_EQ(g.group[k].mean, rg.group[k].mean + c) << c;
    }
  }
  // centred and standardised: the same model, no note
  Data z = base;
  // The mean is summed as v / n, and the scale uses n - 1. Scores change with the scale, so this
  // part compares the expression and the notes but no score.
  double mean = 0, ss = 0;
  for (double v : z.y) mean += v / z.n;
  for (double v : z.y) ss += (v - mean) * (v - mean);
  for (double& v : z.y) v = (v - mean) / std::sqrt(ss / (z.n - 1));
  const Fit fz = run(z, defaults());
  EXPECT_EQ(expression(fz, 0, 1), expression(reference, 0, 1));
  EXPECT_EQ(notes_of(fz), std::vector<std::string>{});
}

TEST(FitResponse, ScoresComeBackInTheCallersUnits) {
  Data base = planted(300, 5, false, 43);
  boolsplit_fit_options given = defaults();
  // The automatic penalty is taken from a first run and then given as a number. An automatic one
  // would follow the scale of the data by itself, and the conversion of a given penalty would go
  // untested.
  given.penalty = summary_of(run(base, defaults())).penalty;  // the automatic one
  const Fit reference = run(base, given);
  const boolsplit_fit_summary rs = summary_of(reference);
  // Scores grow with the square of the response, so these units change them by 1e-30 and 1e40. The
  // second passes the largest 32-bit float, about 3.4e38, so the search has to work on rescaled
  // responses.
  for (const double unit : {1e-15, 1e20}) {
    Data d = base;
    for (double& v : d.y) v *= unit;
    boolsplit_fit_options o = defaults();
    // The penalty is compared with scores, so it is given in squared units too. Had it been scaled
    // by unit alone, the same expression would no longer be the expected answer.
    o.penalty = rs.penalty * unit * unit;
    const Fit f = run(d, o);
    const boolsplit_fit_summary s = summary_of(f);
    ASSERT_EQ(s.status, 0) << unit;
    EXPECT_NE(s.score_factor, 1.0) << unit;
    EXPECT_EQ(expression(f, 0, 1), expression(reference, 0, 1)) << unit;
    const double u2 = unit * unit;
    EXPECT_NEAR(s.best, rs.best * u2, 1e-5 * rs.best * u2) << unit;
    EXPECT_NEAR(s.penalty, rs.penalty * u2, 1e-6 * rs.penalty * u2) << unit;
    EXPECT_NEAR(s.bin_width, rs.bin_width * u2, 1e-5 * rs.bin_width * u2) << unit;
    ASSERT_EQ(s.hull_points, rs.hull_points);
    for (int32_t i = 0; i < s.hull_points; ++i) {
      EXPECT_NEAR(s.hull_score[i], rs.hull_score[i] * u2, 1e-5 * rs.hull_score[i] * u2);
      // A penalised score can be negative, so the tolerance takes its absolute value: a negative
      // tolerance would fail even on equal numbers.
      EXPECT_NEAR(s.hull_penalised[i], rs.hull_penalised[i] * u2,
                  1e-5 * std::fabs(rs.hull_penalised[i]) * u2);
    }
    boolsplit_fit_model m{}, rm{};
    FIT(boolsplit_fit_model_get)(f.get(), 0, &m);
    FIT(boolsplit_fit_model_get)(reference.get(), 0, &rm);
    EXPECT_NEAR(m.score, rm.score * u2, 1e-5 * rm.score * u2);
    // The score factor leads from the caller's units to those of the search: search score = score
    // * factor. Dividing by the factor is the way back, which the validation figures use as well.
    EXPECT_EQ(double{m.search_score}, m.score * s.score_factor);
    boolsplit_groups g{};
    FIT(boolsplit_fit_groups)(f.get(), &g);
    // Two routes to one figure: the group table works on the caller's responses and the model
    // score comes from the search's floats, so they agree closely but not bit for bit.
    EXPECT_NEAR(g.score, m.score, 1e-5 * m.score);
  }
}

// ---- the penalty message -----------------------------------------------------

Data pbc() {
  // The path goes up from this source's directory, so the test needs the source tree at run time.
  // The file holds one header line and then one line per row.
  std::ifstream in(kSourceDir + "/../examples/pbc.csv");
  Data t;
  t.survival = true;
  std::string line, field;
  std::getline(in, line);
  std::stringstream header(line);
  std::vector<std::vector<double>> rows;
  for (int c = 0; std::getline(header, field, ','); ++c) {
    // The first two columns are the response and the event and get no name. The others lose their
    // first and last character, the quotes, so "age" in quotes becomes age.
    if (c >= 2) t.names.push_back(field.substr(1, field.size() - 2));
  }
  while (std::getline(in, line)) {
    // getline with a comma gives no field after a trailing comma: "5,1,0," yields three fields,
    // not four. An empty field in the middle does come through and becomes NaN.
    std::stringstream ss(line);
    std::vector<double> row;
    while (std::getline(ss, field, ',')) row.push_back(field.empty() ? NAN : std::stod(field));
    row.resize(t.names.size() + 2, NAN);  // a last field left empty
    rows.push_back(row);
  }
  t.n = int32_t(rows.size());
  t.nv = int32_t(t.names.size());
  t.x.resize(size_t(t.n) * t.nv);
  for (int32_t i = 0; i < t.n; ++i) {
    t.y.push_back(rows[i][0]);
    t.event.push_back(rows[i][1]);
    for (int32_t j = 0; j < t.nv; ++j) {
      // A value that is absent from the file becomes -1, the library's code for a missing
      // predictor. NaN has to be caught before the cast, which is undefined for it.
      t.at(i, j) = std::isnan(rows[i][2 + j]) ? -1 : int8_t(rows[i][2 + j]);
    }
  }
  return t;
}

TEST(FitPenalty, StatusTwoNamesTheBalancedBestSingleScore) {
  Data t = pbc();
  // Proves that the file was found and read with its expected columns. With an unreadable file nv
  // would be 0, and the checks below would fail for a less obvious reason.
  ASSERT_EQ(t.nv, 14);
  boolsplit_fit_options o = defaults(true);
  o.balance = 1.0;
  // The penalties 16.1 and 16.2 lie on either side of half the best single score, 32.21903 / 2 =
  // 16.10952. The first must run through, and the second must end in status 2.
  o.penalty = 16.1;
  const Fit pass = run(t, o);
  EXPECT_EQ(summary_of(pass).status, 0) << FIT(boolsplit_fit_message)(pass.get());
  // best_single belongs to status 2. After a search that went through it is NaN, so it cannot be
  // mistaken for a score, and the message is empty.
  EXPECT_TRUE(std::isnan(summary_of(pass).best_single));
  EXPECT_STREQ(FIT(boolsplit_fit_message)(pass.get()), "");
  o.penalty = 16.2;
  const Fit fail = run(t, o);
  const boolsplit_fit_summary s = summary_of(fail);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.has_results, 0);
  // The automatic penalty quoted in the message below is 0.03 times this score: 0.03 * 32.21903 =
  // 0.966571.
  EXPECT_NEAR(s.best_single, 32.219, 1e-3);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(fail.get()),
               "the penalty 16.2 is too large for these data: the best single predictor scores "
               "32.21903, and that score must stay at least twice the penalty, so the penalty "
               "may be at most 16.10952 (the automatic penalty would be 0.966571)");
  EXPECT_EQ(FIT(boolsplit_fit_groups)(fail.get(), nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_histogram)(fail.get(), nullptr), 0);
}

// One rare predictor of a large effect, one even predictor of a smaller
// one: unweighted the rare one scores best, under balance 1 the even one.
TEST(FitPenalty, BalancedAndUnbalancedBestSingleScoresDiffer) {
  Data d;
  d.n = 200;
  d.nv = 2;
  d.x.assign(400, 0);
  d.y.resize(200);
  // Predictor 0 is 1 in 12 of 200 rows and adds 10; predictor 1 is 1 in every second row and adds
  // 1.5. The small term in i % 7 keeps the responses within a group from being equal.
  for (int32_t i = 0; i < d.n; ++i) {
    d.at(i, 0) = i < 12 ? 1 : 0;
    d.at(i, 1) = i % 2;
    d.y[i] = (i < 12 ? 10.0 : 0.0) + (i % 2 ? 1.5 : 0.0) + (i % 7) * 0.1;
  }
  boolsplit_response info{};
  const std::vector<float> y = prepared(d, info);
  std::vector<int32_t> x = d.x32(), wt = d.weights();
  float plain = 0, balanced = 0;
  // This older entry point takes a writable float pointer, hence the const_cast; the balanced one
  // accepts const floats. Both see the same y.
  ASSERT_EQ(FIT(boolsplit_best_single_score)(x.data(), const_cast<float*>(y.data()), wt.data(),
                                             d.n, d.nv, 0, &plain),
            0);
  ASSERT_EQ(FIT(boolsplit_best_single_score_balanced)(x.data(), y.data(), wt.data(), d.n, d.nv,
                                                       0, 1.0f, &balanced),
            0);
  // The two scores must lie clearly apart, even after the plain one is divided by 4. Otherwise a
  // message that named the unbalanced score could pass the checks below.
  ASSERT_GT(std::fabs(plain / 4 - balanced), 0.1 * balanced) << "the fixture does not tell them apart";
  boolsplit_fit_options o = defaults();
  o.balance = 1.0;
  // Just below and just above half the balanced score, the largest penalty allowed. For a score of
  // 100 these would be 49, which runs, and 51, which is too large.
  o.penalty = 0.49 * balanced;
  EXPECT_EQ(summary_of(run(d, o)).status, 0);
  o.penalty = 0.51 * balanced;
  const Fit f = run(d, o);
  const boolsplit_fit_summary s = summary_of(f);
  ASSERT_EQ(s.status, 2);
  EXPECT_EQ(s.best_single, double{balanced});
  char want[512];
  FIT(boolsplit_penalty_message)(o.penalty, balanced, want, sizeof want);
  const std::string message = FIT(boolsplit_fit_message)(f.get());
  // rfind with position 0 tests whether the message begins with want. The fit's message is the
  // library's general penalty message followed by the automatic penalty in brackets.
  EXPECT_EQ(message.rfind(want, 0), 0u) << message;
  // the search's own rule
  const float automatic = float(double{BOOLSPLIT_AUTO_PENALTY_FACTOR} * double{balanced});
  // The product above is formed in double and then rounded to float, as the search does it.
  // Another order could change the last of the seven printed digits.
  char tail[128];
  std::snprintf(tail, sizeof tail, " (the automatic penalty would be %.7g)", double{automatic});
  EXPECT_EQ(message.substr(std::strlen(want)), tail);
}

// ---- the floors ---------------------------------------------------------------

// The floors in force: automatic (5 % of the weight of the rows with a
// response, rounded up, at least 5; 5 events in survival) or given; the
// search runs under them (the best single of status 2 too).
TEST(FitFloors, TheFloorsInForceAreTheSummarys) {
  // One setting of the floors with what the summary must show: the floors in force, and whether
  // each came from the automatic rule (1) or from the caller (0).
  struct Case {
    const char* about;
    bool survival;
    int32_t n, weight, missing;  // rows, the weight of each, rows without a response
    int32_t min_group, min_events;
    int32_t want_group, want_events, automatic_group, automatic_events;
  };
  // Examples of the automatic group floor: 5 % of 250 is 12.5, so 13; with 10 responses missing
  // 240 rows give 12; weights of 2 make it 500 and 25; 30 rows give 1.5, which the minimum raises
  // to 5. A negative floor, also -3, asks for the automatic one.
  const Case cases[] = {
      {"few rows: at least 5", false, 30, 1, 0, -1, -1, 5, 0, 1, 0},
      {"5 % rounded up", false, 250, 1, 0, -1, -1, 13, 0, 1, 0},
      {"of the rows with a response", false, 250, 1, 10, -1, -1, 12, 0, 1, 0},
      {"of their weight", false, 250, 2, 0, -1, -1, 25, 0, 1, 0},
      {"a given floor; events not read in regression", false, 250, 1, 0, 7, 9, 7, 0, 0, 0},
      {"survival", true, 250, 1, 0, -1, -1, 13, 5, 1, 1},
      {"survival, both off", true, 250, 1, 0, 0, 0, 0, 0, 0, 0},
      {"survival, a given group floor", true, 250, 1, 0, 7, -3, 7, 5, 0, 1},
      {"survival, a given events floor", true, 250, 1, 0, -1, 11, 13, 11, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.about);
    Data d = planted(c.n, 5, c.survival, 77);
    d.wt.assign(size_t(d.n), c.weight);
    // Spreads the missing responses over rows 0, 7, 14 and on to 63 for the case with 10 of them,
    // well inside its 250 rows.
    for (int32_t i = 0; i < c.missing; ++i) d.y[size_t(i) * 7] = NAN;
    boolsplit_fit_options o = defaults(c.survival);
    o.min_group = c.min_group;
    o.min_events = c.min_events;
    const Fit f = run(d, o);
    const boolsplit_fit_summary s = summary_of(f);
    ASSERT_EQ(s.status, 0) << FIT(boolsplit_fit_message)(f.get());
    EXPECT_EQ(s.min_group, c.want_group);
    EXPECT_EQ(s.min_events, c.want_events);
    EXPECT_EQ(s.automatic_min_group, c.automatic_group);
    EXPECT_EQ(s.automatic_min_events, c.automatic_events);
    // floor_candidates counts the candidates that meet the floors, so it cannot pass the number of
    // candidates, and with both floors off the two are equal.
    EXPECT_GT(s.floor_candidates, 0);
    EXPECT_LE(s.floor_candidates, s.candidates);
    if (c.want_group == 0 && c.want_events == 0) {
      EXPECT_EQ(s.floor_candidates, s.candidates);
    }
  }
  // A given penalty with a group floor no single predictor meets: status
  // 2, whose message says so.
  Data d = planted(120, 5, false, 78);
  boolsplit_fit_options o = defaults();
  // Of 120 rows that count 1 each, two groups cannot both hold 61, as that needs 122. So no single
  // predictor passes, the best single score is 0, and a penalty of 0.5 is too large for it.
  o.min_group = 61;
  o.penalty = 0.5;
  const Fit f = run(d, o);
  const boolsplit_fit_summary s = summary_of(f);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.best_single, 0.0);
  // Without results there is no count of candidates to give, and -1 keeps that apart from a true
  // count of 0.
  EXPECT_EQ(s.floor_candidates, -1);
  const std::string message = FIT(boolsplit_fit_message)(f.get());
  const std::string tail = "; no single predictor leaves at least 61 of weight in each group";
  // Comes before the substr below: a message shorter than the tail would make the unsigned
  // difference wrap round, and substr would throw.
  ASSERT_GE(message.size(), tail.size());
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
}

// ---- the reading of the options -------------------------------------------------

struct OptionCase {
  // One row of the option table. The initial values below are the defaults, and options_json
  // leaves out an option that still has its default, so a change to one of them changes the JSON
  // table too.
  const char* about;
  int32_t max_terms;
  std::vector<int32_t> max_sizes;
  std::vector<int32_t> reading;  // empty: refused
  std::string refusal;
  double penalty = -1.0, balance = 0.0;
  int32_t threads = 0, permutations = 0, folds = 0, size = 0, nv = 10, bootstrap = 0;
  int32_t min_group = -1, min_events = -1;
};

// A case refused for its term sizes: the reading stays empty, which marks the refusal, and the
// other options keep their defaults so that nothing else can be the cause.
OptionCase refused(const char* about, int32_t max_terms, std::vector<int32_t> sizes,
                   const std::string& text) {
  return OptionCase{about, max_terms, std::move(sizes), {}, text};
}

// The term sizes alone, then one other option each (the shape left at its
// default reading 3, 1).
std::vector<OptionCase> option_cases() {
  const double inf = INFINITY;
  std::vector<OptionCase> cases = {
      {"the default", 2, {}, {3, 1}, ""},
      {"the default for one term", 1, {}, {3}, ""},
      {"the default for three terms", 3, {}, {3, 1, 1}, ""},
      {"one value stands for every term", 2, {3}, {3, 3}, ""},
      {"one value for four terms", 4, {2}, {2, 2, 2, 2}, ""},
      {"a short list goes on with its last value", 3, {3, 2}, {3, 2, 2}, ""},
      {"a whole list", 2, {2, 1}, {2, 1}, ""},
      {"ten terms of one", 10, {1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, ""},
      {"the largest sizes", 2, {10, 10}, {10, 10}, ""},
      refused("no terms", 0, {}, "max_terms must be from 1 to 10, not 0"),
      refused("too many terms", 11, {}, "max_terms must be from 1 to 10, not 11"),
      refused("negative terms", -1, {3}, "max_terms must be from 1 to 10, not -1"),
      refused("increasing sizes", 2, {1, 3},
              "max_sizes must not increase from one term to the next (1 then 3)"),
      refused("increasing later", 3, {3, 1, 2},
              "max_sizes must not increase from one term to the next (1 then 2)"),
      refused("longer than max_terms", 2, {3, 1, 1}, "max_sizes lists 3 sizes but max_terms is 2"),
      refused("a size of 0", 2, {0}, "max_sizes: every size must be from 1 to 10 (size 1 is 0)"),
      refused("a size above 10", 2, {11},
              "max_sizes: every size must be from 1 to 10 (size 1 is 11)"),
      refused("a negative second size", 3, {3, -1},
              "max_sizes: every size must be from 1 to 10 (size 2 is -1)"),
  };
  // Builds a case that differs from the defaults in what set changes. With no refusal text the
  // expected reading is 3, 1; with one it is empty. set works on the copy before that is added to
  // the list.
  auto with = [&](const char* about, const std::string& refusal, auto set) {
    OptionCase c{about, 2, {}, refusal.empty() ? std::vector<int32_t>{3, 1} : std::vector<int32_t>{},
                 refusal};
    set(c);
    cases.push_back(c);
  };
  with("penalty 0", "", [](OptionCase& c) { c.penalty = 0.0; });
  with("a negative penalty is automatic", "", [](OptionCase& c) { c.penalty = -5.0; });
  with("penalty NaN", "penalty must be a finite number (a negative penalty: automatic), not nan",
       [](OptionCase& c) { c.penalty = NAN; });
  with("penalty infinite", "penalty must be a finite number (a negative penalty: automatic), not inf",
       [&](OptionCase& c) { c.penalty = inf; });
  with("penalty minus infinity",
       "penalty must be a finite number (a negative penalty: automatic), not -inf",
       [&](OptionCase& c) { c.penalty = -inf; });
  // The search works in 32-bit floats, so a finite double can still be too large: 1e39 lies above
  // 3.402823e+38 and would turn into infinity.
  with("penalty beyond the floats",
       "penalty must fit a 32-bit float (at most 3.402823e+38), not 1e+39",
       [](OptionCase& c) { c.penalty = 1e39; });
  with("balance 2", "", [](OptionCase& c) { c.balance = 2.0; });
  with("balance below 0", "balance must be a finite number of 0 or more, not -0.5",
       [](OptionCase& c) { c.balance = -0.5; });
  with("balance NaN", "balance must be a finite number of 0 or more, not nan",
       [](OptionCase& c) { c.balance = NAN; });
  with("balance infinite", "balance must be a finite number of 0 or more, not inf",
       [&](OptionCase& c) { c.balance = inf; });
  with("more threads than run", "", [](OptionCase& c) { c.threads = 1000; });
  with("threads below 0", "threads must be 0 (one thread per core) or more, not -1",
       [](OptionCase& c) { c.threads = -1; });
  with("the most permutations", "", [](OptionCase& c) { c.permutations = 1000000; });
  with("permutations below 0", "permutations must be from 0 to 1000000, not -1",
       [](OptionCase& c) { c.permutations = -1; });
  with("too many permutations", "permutations must be from 0 to 1000000, not 1000001",
       [](OptionCase& c) { c.permutations = 1000001; });
  // The range has a hole at 1: a single fold would leave no rows to train on, so 0 turns
  // cross-validation off and 2 is the smallest real number of folds.
  with("two folds", "", [](OptionCase& c) { c.folds = 2; });
  with("the most folds", "", [](OptionCase& c) { c.folds = 1000; });
  with("one fold", "folds must be 0 (no cross-validation) or from 2 to 1000, not 1",
       [](OptionCase& c) { c.folds = 1; });
  with("folds below 0", "folds must be 0 (no cross-validation) or from 2 to 1000, not -1",
       [](OptionCase& c) { c.folds = -1; });
  with("too many folds", "folds must be 0 (no cross-validation) or from 2 to 1000, not 1001",
       [](OptionCase& c) { c.folds = 1001; });
  with("the most bootstrap resamples", "", [](OptionCase& c) { c.bootstrap = 100000; });
  with("bootstrap below 0", "bootstrap must be from 0 to 100000, not -1",
       [](OptionCase& c) { c.bootstrap = -1; });
  with("too many bootstrap resamples", "bootstrap must be from 0 to 100000, not 100001",
       [](OptionCase& c) { c.bootstrap = 100001; });
  with("the largest size", "", [](OptionCase& c) { c.size = 20; });
  // Two options are set here, because size -1 takes its answer from the folds. The case after this
  // one leaves the folds at 0 and is refused.
  with("the cross-validated size", "", [](OptionCase& c) {
    c.size = -1;
    c.folds = 5;
  });
  with("the cross-validated size without folds",
       "size -1 (the cross-validation's choice) needs folds (2 or more)",
       [](OptionCase& c) { c.size = -1; });
  with("size below -1",
       "size must be 0 (the search's choice), -1 (the cross-validation's choice) or from 1 to "
       "20, not -2",
       [](OptionCase& c) { c.size = -2; });
  with("size above 20",
       "size must be 0 (the search's choice), -1 (the cross-validation's choice) or from 1 to "
       "20, not 21",
       [](OptionCase& c) { c.size = 21; });
  // 1625 and 1626 are the last accepted and the first refused number of predictors for a first
  // term size of 3. The limit depends on the term sizes, so this pair holds for the default shape.
  with("the most predictors for sizes 3, 1", "", [](OptionCase& c) { c.nv = 1625; });
  with("too many predictors for sizes 3, 1",
       "too many predictors for the term sizes: at most 1625 predictors with a first term size "
       "of 3, not 1626 (give smaller max_sizes or fewer predictors)",
       [](OptionCase& c) { c.nv = 1626; });
  with("no predictors", "the data need at least 1 predictor, not 0",
       [](OptionCase& c) { c.nv = 0; });
  with("no group floor", "", [](OptionCase& c) { c.min_group = 0; });
  with("a group floor of 20", "", [](OptionCase& c) { c.min_group = 20; });
  with("no events floor", "", [](OptionCase& c) { c.min_events = 0; });
  with("an events floor of 8", "", [](OptionCase& c) { c.min_events = 8; });
  with("any negative floor is automatic", "", [](OptionCase& c) {
    c.min_group = -50;
    c.min_events = -2;
  });
  return cases;
}

// Starts from the defaults and overwrites the fields that a case can set. nv is not part of the
// options; the caller passes it to the check itself.
void apply(const OptionCase& c, boolsplit_fit_options& o) {
  o = defaults();
  o.max_terms = c.max_terms;
  o.max_sizes_count = int32_t(c.max_sizes.size());
  // Fills the whole array with 77, which no size may be, before the given sizes go in. If the
  // library read past max_sizes_count, a case that should pass would be refused.
  std::fill(o.max_sizes, o.max_sizes + BOOLSPLIT_MAX_SHAPE, 77);
  std::copy(c.max_sizes.begin(), c.max_sizes.end(), o.max_sizes);
  o.penalty = c.penalty;
  o.balance = c.balance;
  o.threads = c.threads;
  o.permutations = c.permutations;
  o.folds = c.folds;
  o.size = c.size;
  o.bootstrap = c.bootstrap;
  o.min_group = c.min_group;
  o.min_events = c.min_events;
}

// Each case is read twice: by the check of all options, and by the reader of the term sizes alone.
// The second must refuse the cases whose fault lies in the sizes or the number of terms and accept
// the others.
TEST(FitOptions, TheOneReadingAndEveryRefusalText) {
  for (const OptionCase& c : option_cases()) {
    boolsplit_fit_options o;
    apply(c, o);
    char text[512];
    // The buffer starts without a terminating zero, so an accepted case must write an empty text
    // itself rather than leave the buffer alone.
    std::memset(text, 'z', sizeof text);
    const int32_t status = FIT(boolsplit_fit_check_options)(c.nv, &o, text, sizeof text);
    EXPECT_EQ(status, c.refusal.empty() ? 0 : 5) << c.about;
    EXPECT_EQ(std::string(text), c.refusal) << c.about;
    // the term sizes alone
    std::vector<int32_t> out(BOOLSPLIT_MAX_SHAPE + 1, -9);
    std::memset(text, 'z', sizeof text);
    const int32_t read = FIT(boolsplit_read_max_sizes)(c.max_terms, c.max_sizes.data(),
                                                       int32_t(c.max_sizes.size()), out.data(),
                                                       text, sizeof text);
    // Refusals of the shape are known by their text, which begins with max_terms or max_sizes. A
    // bad penalty, for example, leaves the shape readable, so reading the sizes alone must
    // succeed. A new refusal text starting with "max_" would be taken for one of the shape.
    const bool shape_refused = !c.refusal.empty() && c.reading.empty() &&
                               (c.refusal.rfind("max_", 0) == 0);
    EXPECT_EQ(read, shape_refused ? 5 : 0) << c.about;
    if (read == 0) {
      EXPECT_STREQ(text, "") << c.about;
      const std::vector<int32_t> got(out.begin(), out.begin() + c.max_terms);
      // A case refused for another option has an empty reading, although its sizes are readable,
      // so there is nothing to compare it with.
      if (!c.reading.empty()) {
        EXPECT_EQ(got, c.reading) << c.about;
      }
      // out has one place more than the longest shape, so this index exists even with ten terms,
      // and its -9 shows that nothing was written beyond the last term.
      EXPECT_EQ(out[c.max_terms], -9) << c.about << ": written past max_terms";
    } else {
      EXPECT_EQ(std::string(text), c.refusal) << c.about;
      EXPECT_EQ(out[0], -9) << c.about << ": written on a refusal";
    }
  }
}

TEST(FitOptions, TextsAreCutToTheBufferAndMayBeLeftOut) {
  boolsplit_fit_options o = defaults();
  o.max_terms = 11;
  char text[8];
  std::memset(text, 'z', sizeof text);
  // Room for 6 characters holds "max_t" and the terminating zero; the byte after them must keep
  // its z. The status is 5 however little of the text fits.
  EXPECT_EQ(FIT(boolsplit_fit_check_options)(5, &o, text, 6), 5);
  EXPECT_STREQ(text, "max_t");
  EXPECT_EQ(text[6], 'z');
  EXPECT_EQ(FIT(boolsplit_fit_check_options)(5, &o, nullptr, 100), 5);
  EXPECT_EQ(FIT(boolsplit_fit_check_options)(5, &o, text, 0), 5);
  EXPECT_EQ(FIT(boolsplit_fit_check_options)(5, nullptr, text, sizeof text), 5);
  // A null list is refused as soon as its count says it has entries. With a count of 0 the same
  // null pointer is fine and means the default sizes, and a negative count is refused.
  EXPECT_EQ(FIT(boolsplit_read_max_sizes)(2, nullptr, 2, nullptr, nullptr, 0), 5);
  int32_t out[BOOLSPLIT_MAX_SHAPE];
  EXPECT_EQ(FIT(boolsplit_read_max_sizes)(2, nullptr, 0, out, nullptr, 0), 0);
  EXPECT_EQ(FIT(boolsplit_read_max_sizes)(2, nullptr, -1, out, nullptr, 0), 5);
}

// The table as JSON, for the front ends' tests: every case with its
// reading or refusal; numbers beyond JSON as the strings "NaN",
// "Infinity" and "-Infinity".
std::string number_json(double v) {
  if (std::isnan(v)) return "\"NaN\"";
  if (std::isinf(v)) return v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buffer[64];
  // 17 significant digits are enough for a double to be read back unchanged, so the front ends
  // test the same number as this file.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string list_json(const std::vector<int32_t>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + "]";
}

// Escapes quotes and backslashes only. That is enough for the texts of this table, which hold no
// control characters; a case with a line break would need more.
std::string string_json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

// The text is put together by hand, with a fixed order of keys and fixed spacing, because the test
// compares it with the stored file byte for byte.
std::string options_json() {
  const OptionCase plain{"", 2, {}, {}, ""};
  std::string s =
      "{\n  \"about\": \"Option inputs of boolsplit_fit_check_options with the library's reading "
      "of the term sizes or its refusal text; absent options have their defaults (nv 10). "
      "Written by tests/test_fit.cpp (BOOLSPLIT_WRITE_OPTIONS_TABLE=1).\",\n  \"cases\": [\n";
  const std::vector<OptionCase> cases = option_cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const OptionCase& c = cases[i];
    s += "    {\"about\": " + string_json(c.about) + ", \"max_terms\": " +
         std::to_string(c.max_terms) + ", \"max_sizes\": " + list_json(c.max_sizes);
    // Adds an option when it differs from its default. NaN compares equal to nothing, itself
    // included, so it is written too.
    auto number = [&](const char* key, double v, double d) {
      if (!(v == d)) s += std::string(", \"") + key + "\": " + number_json(v);
    };
    number("penalty", c.penalty, plain.penalty);
    number("balance", c.balance, plain.balance);
    number("threads", c.threads, plain.threads);
    number("permutations", c.permutations, plain.permutations);
    number("folds", c.folds, plain.folds);
    number("size", c.size, plain.size);
    number("nv", c.nv, plain.nv);
    number("bootstrap", c.bootstrap, plain.bootstrap);
    number("min_group", c.min_group, plain.min_group);
    number("min_events", c.min_events, plain.min_events);
    if (c.refusal.empty()) {
      s += ", \"reading\": " + list_json(c.reading);
    } else {
      s += ", \"refusal\": " + string_json(c.refusal);
    }
    // JSON allows no comma after the last element, so the last case is closed without one.
    s += i + 1 < cases.size() ? "},\n" : "}\n";
  }
  return s + "  ]\n}\n";
}

// Compares the stored table with the one built from option_cases. A changed case or refusal text
// fails here until the file is written anew, so the front ends' tests cannot go on with an old
// table.
TEST(FitOptions, TheTableOfTheFrontEndsIsThisOne) {
  const std::string path = kSourceDir + "/options_table.json";
  const std::string want = options_json();
  const char* write = std::getenv("BOOLSPLIT_WRITE_OPTIONS_TABLE");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading below. Writing and checking can therefore happen in one
  // run.
  if (write != nullptr && std::string(write) == "1") std::ofstream(path) << want;
  std::ifstream in(path);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), want) << path << " is not the table of this test; run the test with "
                                         "BOOLSPLIT_WRITE_OPTIONS_TABLE=1 to write it";
}

// ---- refused data --------------------------------------------------------------

struct Refusal {
  // change spoils good data or options in one respect. It is a plain function pointer, so the
  // lambdas in the table cannot capture anything.
  const char* about;
  void (*change)(Data&, boolsplit_fit_options&);
  std::string text;
};

TEST(FitRefusals, BadDataAreStatusFiveWithTheirText) {
  static int8_t spare[4];
  const Refusal cases[] = {
      {"no rows", [](Data& d, boolsplit_fit_options&) { d.n = 0; },
       "the data need at least 1 row, not 0"},
      {"no predictors", [](Data& d, boolsplit_fit_options&) { d.nv = 0; },
       "the data need at least 1 predictor, not 0"},
      {"bad options first", [](Data&, boolsplit_fit_options& o) { o.max_terms = 12; },
       "max_terms must be from 1 to 10, not 12"},
      {"no x", [](Data& d, boolsplit_fit_options&) { d.x.clear(); },
       "no predictors given (x is NULL)"},
      {"no y", [](Data& d, boolsplit_fit_options&) { d.y.clear(); },
       "no responses given (y is NULL)"},
      {"no events", [](Data&, boolsplit_fit_options& o) { o.survival = 1; },
       "no event indicators given (event is NULL)"},
      {"survival 2", [](Data&, boolsplit_fit_options& o) { o.survival = 2; },
       "survival must be 0 (regression) or 1 (survival), not 2"},
      {"a predictor of 2", [](Data& d, boolsplit_fit_options&) { d.at(3, 1) = 2; },
       "predictor value 2 in row 3 (from 0) of x2 is not 0, 1 or -1 (missing)"},
      {"a named predictor of -2",
       [](Data& d, boolsplit_fit_options&) {
         d.names = {"a", "b c", "d", "e"};
         d.at(0, 1) = -2;
       },
       "predictor value -2 in row 0 (from 0) of \"b c\" is not 0, 1 or -1 (missing)"},
      {"an event of 2",
       [](Data& d, boolsplit_fit_options& o) {
         // Both places have to be set: the option turns on the survival reading, and d.survival
         // belongs to the data that the events go with. The case further up sets just the option
         // and is refused for its absent events.
         o.survival = 1;
         d.survival = true;
         d.event.assign(size_t(d.n), 1.0);
         d.event[5] = 2.0;
       },
       "event value 2 in row 5 (from 0) is not 0 or 1"},
      {"an event missing",
       [](Data& d, boolsplit_fit_options& o) {
         o.survival = 1;
         d.survival = true;
         d.event.assign(size_t(d.n), 0.0);
         d.event[7] = NAN;
       },
       "the event indicator in row 7 (from 0) is missing"},
      {"a negative weight",
       [](Data& d, boolsplit_fit_options&) {
         d.wt.assign(size_t(d.n), 1);
         d.wt[2] = -1;
       },
       "weight -1 in row 2 (from 0) is negative"},
      {"weights beyond 32 bits",
       [](Data& d, boolsplit_fit_options&) {
         // The running sum is what counts. Through row 8 it is 2000000008, which still fits; row 9
         // takes it to 4000000008, past 2147483647, so the text names row 9.
         d.wt.assign(size_t(d.n), 1);
         d.wt[4] = 2000000000;
         d.wt[9] = 2000000000;
       },
       "the weights add up to more than 2147483647 from row 9 (from 0) on (the library counts "
       "weights in 32 bits)"},
      {"every response missing",
       [](Data& d, boolsplit_fit_options&) { d.y.assign(size_t(d.n), NAN); },
       "cannot search these data: no row has both a weight above 0 and a response: nothing to "
       "search"},
      {"one usable row",
       [](Data& d, boolsplit_fit_options&) {
         // One row with weight 3 is still one row. A split needs two different rows, so a large
         // weight does not help.
         d.wt.assign(size_t(d.n), 0);
         d.wt[0] = 3;
       },
       "cannot search these data: only one row has both a weight above 0 and a response: a "
       "split needs two"},
      {"an infinite response", [](Data& d, boolsplit_fit_options&) { d.y[6] = -INFINITY; },
       "a response is infinite: response -inf in row 6 (from 0)"},
      {"a negative time",
       [](Data& d, boolsplit_fit_options& o) {
         o.survival = 1;
         d.survival = true;
         d.event.assign(size_t(d.n), 1.0);
         d.y[8] = -0.5;
       },
       "a survival time is below 0: time -0.5 in row 8 (from 0)"},
      {"no event at all",
       [](Data& d, boolsplit_fit_options& o) {
         o.survival = 1;
         d.survival = true;
         d.event.assign(size_t(d.n), 0.0);
       },
       "cannot search these data: no row of the search has an event: the log-rank score is 0 "
       "for every split"},
      {"more folds than units",
       [](Data& d, boolsplit_fit_options& o) {
         // Two rows are enough for a search, but the folds are dealt out over units of weight: 2 +
         // 1 = 3 units cannot fill 4 folds.
         d.wt.assign(size_t(d.n), 0);
         d.wt[0] = 2;
         d.wt[1] = 1;
         o.folds = 4;
       },
       "more folds (4) than units of data (3: the rows counted by their weights)"},
      {"too many predictors for the sizes",
       [](Data& d, boolsplit_fit_options& o) {
         // Only the number is changed; x still holds the values of 4 predictors. The refusal must
         // therefore come before the library reads x by this nv.
         d.nv = 2000;
         o.max_sizes_count = 1;
         o.max_sizes[0] = 3;
       },
       "too many predictors for the term sizes: at most 1625 predictors with a first term size "
       "of 3, not 2000 (give smaller max_sizes or fewer predictors)"},
      {"work arrays beyond 32 bits (x is never read)",
       [](Data& d, boolsplit_fit_options& o) {
         // 300000 * (10000 + 10) is 3003000000, more than 2147483647. The arrays are far smaller
         // than these numbers say, so the size check has to come before the data are read.
         d.n = 300000;
         d.nv = 10000;
         o.max_terms = 1;
       },
       "the data are too large for the library: rows x (predictors + 10) must stay below "
       "2147483647 (300000 rows, 10000 predictors)"},
  };
  for (const Refusal& c : cases) {
    Data d = planted(40, 4, false, 51);
    boolsplit_fit_options o = defaults();
    c.change(d, o);
    // The view points into the vectors of d, so it is taken after the change and d must live until
    // the run is over.
    boolsplit_fit_data view = d.view();
    // data() of an empty vector need not be null, so the null pointers these two cases are about
    // are set by hand.
    if (d.x.empty()) view.x = nullptr;
    if (d.y.empty()) view.y = nullptr;
    if (std::string(c.about).find("never read") != std::string::npos) view.x = spare;
    boolsplit_fit* raw = nullptr;
    const int32_t status = FIT(boolsplit_fit_run)(&view, &o, &raw);
    // A refused run still hands back a fit, since the message lives in it. The wrapper takes it
    // over here and frees it at the end of the round, also when a check fails.
    const Fit f(raw);
    ASSERT_NE(f, nullptr) << c.about;
    EXPECT_EQ(status, 5) << c.about;
    EXPECT_EQ(std::string(FIT(boolsplit_fit_message)(f.get())), c.text) << c.about;
    const boolsplit_fit_summary s = summary_of(f);
    EXPECT_EQ(s.status, 5) << c.about;
    EXPECT_EQ(s.has_results, 0) << c.about;
    // -1 says that no validation was run, which differs from 0, a run that went well. The getters
    // below answer the same way: nothing to give, not a failure of their own.
    EXPECT_EQ(s.validation_status, -1) << c.about;
    EXPECT_EQ(FIT(boolsplit_fit_model_get)(f.get(), 0, nullptr), 0) << c.about;
    EXPECT_EQ(FIT(boolsplit_fit_histogram)(f.get(), nullptr), 0) << c.about;
    EXPECT_EQ(FIT(boolsplit_fit_km)(f.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              -1);
  }
}

TEST(FitRefusals, ANameListWithANullName) {
  Data d = planted(40, 4, false, 53);
  boolsplit_fit_data view = d.view();
  const char* names[] = {"a", nullptr, "c", "d"};
  view.names = names;
  const boolsplit_fit_options o = defaults();
  boolsplit_fit* f = nullptr;
  EXPECT_EQ(FIT(boolsplit_fit_run)(&view, &o, &f), 5);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(f), "the name of predictor 1 (from 0) is NULL");
  FIT(boolsplit_fit_free)(f);
}

TEST(FitRefusals, NullArgumentsAreSafe) {
  // Starts as an address that is not a fit, so the run has to overwrite it and may not read or
  // free what it finds there.
  boolsplit_fit* f = reinterpret_cast<boolsplit_fit*>(&f);
  EXPECT_EQ(FIT(boolsplit_fit_run)(nullptr, nullptr, &f), 5);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(f), "no data given");
  FIT(boolsplit_fit_free)(f);
  Data d = planted(40, 4, false, 52);
  const boolsplit_fit_data view = d.view();
  EXPECT_EQ(FIT(boolsplit_fit_run)(&view, nullptr, &f), 5);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(f), "no options given");
  FIT(boolsplit_fit_free)(f);
  const boolsplit_fit_options o = defaults();
  EXPECT_EQ(FIT(boolsplit_fit_run)(&view, &o, nullptr), 0);  // runs, keeps nothing
  FIT(boolsplit_fit_free)(nullptr);
  FIT(boolsplit_fit_options_default)(nullptr);

  const boolsplit_fit* none = nullptr;
  boolsplit_fit_summary s;
  boolsplit_fit_model m;
  boolsplit_groups g;
  boolsplit_validation_summary vs;
  int32_t codes[4], l1[4], l0[4];
  int64_t hist[BOOLSPLIT_HIST_LEN];
  double score = 0;
  const int8_t x[4] = {0, 1, 0, 1};
  // On a null fit the getters answer by their kind: those that report whether they have something
  // give 0, those that return a count or a position give -1, the pointers are null, and the two
  // texts say "no fit".
  EXPECT_EQ(FIT(boolsplit_fit_summary_get)(none, &s), 0);
  EXPECT_STREQ(FIT(boolsplit_fit_status_text)(none), "no fit");
  EXPECT_STREQ(FIT(boolsplit_fit_message)(none), "no fit");
  EXPECT_EQ(FIT(boolsplit_fit_note)(none, 0), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_name)(none, 0), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(none, 0, &m), 0);
  EXPECT_EQ(FIT(boolsplit_fit_model_lists)(none, 0, l1, l0, 4), 0);
  EXPECT_EQ(FIT(boolsplit_fit_term)(none, 0, 1, 0, codes, 4), -1);
  EXPECT_EQ(FIT(boolsplit_fit_expression)(none, 0, 1), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_groups)(none, &g), 0);
  EXPECT_EQ(FIT(boolsplit_fit_row_groups)(none, codes), 0);
  EXPECT_EQ(FIT(boolsplit_fit_km)(none, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(FIT(boolsplit_fit_classify)(none, 0, 4, x, codes), -1);
  EXPECT_EQ(FIT(boolsplit_fit_histogram)(none, hist), 0);
  EXPECT_EQ(FIT(boolsplit_fit_validation_summary)(none, &vs), 0);
  EXPECT_EQ(FIT(boolsplit_fit_permuted)(none, nullptr, 0), 0);
  EXPECT_EQ(FIT(boolsplit_fit_fold_score)(none, 1, 1, &score), 0);
  EXPECT_EQ(FIT(boolsplit_fit_validation)(none), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_plan)(3, nullptr, nullptr), 0);

  // a fit with results, asked with NULL buffers and positions out of range
  const Fit fit = run(d, o);
  EXPECT_EQ(FIT(boolsplit_fit_summary_get)(fit.get(), nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_note)(fit.get(), -1), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_name)(fit.get(), 4), nullptr);
  // With 4 predictors the positions run from 0 to 3. No names were given here, so the library
  // makes them up, counting from 1.
  EXPECT_STREQ(FIT(boolsplit_fit_name)(fit.get(), 3), "x4");
  // Sizes from 1 to 20 name a model and 0 names the reported one, so 21 and -1 are the first
  // values outside on either side.
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(fit.get(), 21, &m), 0);
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(fit.get(), -1, &m), 0);
  EXPECT_EQ(FIT(boolsplit_fit_model_lists)(fit.get(), 0, nullptr, l0, 4), 0);
  EXPECT_EQ(FIT(boolsplit_fit_model_lists)(fit.get(), 0, l1, l0, 1), 0);  // no room
  // The third argument picks the expression (1) or its complement (0). Here 2 is refused, as 3 is
  // for the text further down.
  EXPECT_EQ(FIT(boolsplit_fit_term)(fit.get(), 0, 2, 0, codes, 4), -1);
  EXPECT_EQ(FIT(boolsplit_fit_term)(fit.get(), 0, 1, -1, codes, 4), -1);
  EXPECT_EQ(FIT(boolsplit_fit_expression)(fit.get(), 0, 3), nullptr);
  EXPECT_EQ(FIT(boolsplit_fit_groups)(fit.get(), nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_row_groups)(fit.get(), nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_km)(fit.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, 9),
            -1);  // regression: no curve
  // Four rows without predictors, then a negative number of rows, both refused. No rows at all is
  // a valid request, even with null pointers, as the test of the curves shows.
  EXPECT_EQ(FIT(boolsplit_fit_classify)(fit.get(), 0, 4, nullptr, codes), -1);
  EXPECT_EQ(FIT(boolsplit_fit_classify)(fit.get(), 0, -1, x, codes), -1);
  EXPECT_EQ(FIT(boolsplit_fit_histogram)(fit.get(), nullptr), 0);
  EXPECT_EQ(FIT(boolsplit_fit_validation_summary)(fit.get(), &vs), 0);  // none asked for
  EXPECT_EQ(FIT(boolsplit_fit_fold_score)(fit.get(), 1, 1, &score), 0);
  EXPECT_EQ(FIT(boolsplit_fit_validation)(fit.get()), nullptr);
}

// ---- texts, groups, curves and new rows ------------------------------------------

// x1 decides the response alone, so the model is x1 and its complement
// NOT x1, whatever x1 is called.
TEST(FitModels, NamesThatAreNotPlainWordsAreJsonStrings) {
  // A name is shown bare when it could not be misread within an expression: letters, digits, dots
  // and underscores. AND is quoted because it is an operator, while the lower-case not stays bare.
  // Bytes beyond ASCII lead to quotes but are kept as they are.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"age", "age"},
      {"x.1_Y2", "x.1_Y2"},
      {"a b", "\"a b\""},
      {"AND", "\"AND\""},
      {"not", "not"},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\there", "\"tab\\there\""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"bell\a", "\"bell\\u0007\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"", "\"\""},
      {"a-b", "\"a-b\""},
  };
  for (const auto& c : cases) {
    Data d = planted(120, 3, false, 61);
    // Rows with x1 have responses from 5 to 7 and the others from 1 to 3. The groups do not
    // overlap, so the search must settle on x1 alone.
    for (int32_t i = 0; i < d.n; ++i) d.y[i] = d.at(i, 0) == 1 ? 5.0 + (i % 3) : 1.0 + (i % 3);
    d.names = {c.name, "other", "third"};
    boolsplit_fit_options o = defaults();
    o.max_terms = 1;
    const Fit f = run(d, o);
    ASSERT_EQ(summary_of(f).status, 0) << c.shown;
    EXPECT_EQ(expression(f, 0, 1), c.shown);
    EXPECT_EQ(expression(f, 0, 0), "NOT " + c.shown);
    // The name getter gives back the name as it came in; quoting belongs to the expressions.
    EXPECT_EQ(std::string(FIT(boolsplit_fit_name)(f.get(), 0)), c.name);
  }
}

TEST(FitModels, ExpressionsAreTheToolsTexts) {
  Data d = planted(500, 6, false, 62);
  d.names = {"a", "b", "c", "d", "e", "f"};
  const Fit f = run(d, defaults());
  EXPECT_EQ(expression(f, 0, 1), "(a AND b) OR c");
  // The complement is written as ANDs joined by OR, not as NOT around the whole. NOT ((a AND b) OR
  // c) is (NOT a OR NOT b) AND NOT c, which multiplies out to these two terms.
  EXPECT_EQ(expression(f, 0, 0), "(NOT a AND NOT c) OR (NOT b AND NOT c)");
  EXPECT_EQ(expression(f, 99, 1), "(none)");
}

TEST(FitGroups, CurvesAndNewRowsFollowTheReportedModel) {
  Data d = planted(300, 5, true, 71, 0.05);
  d.wt.resize(size_t(d.n));
  // The weights run 0, 1, 2, 3, 4 in turn, so every fifth row counts for nothing. The curves and
  // the classification of new rows must treat such rows differently, which the checks below rely
  // on.
  for (int32_t i = 0; i < d.n; ++i) d.wt[i] = i % 5;
  const Fit f = run(d, defaults(true));
  ASSERT_EQ(summary_of(f).status, 0);
  const std::vector<int32_t> groups = row_groups(f, d.n);
  ASSERT_EQ(groups.size(), size_t(d.n));
  for (int32_t g = 0; g < 2; ++g) {
    // Collects the rows of one group by the fit's own row codes and computes their curve with the
    // library's separate routine; the curve stored in the fit has to equal it at each step.
    std::vector<double> time;
    std::vector<int32_t> wt, ev;
    for (int32_t i = 0; i < d.n; ++i) {
      if (groups[i] != g) continue;
      time.push_back(d.y[i]);
      wt.push_back(d.wt[i]);
      ev.push_back(d.event[i] == 1.0);
    }
    const int32_t rows = int32_t(time.size());
    // There cannot be more steps than rows, so rows is enough room. t2 gets -3 throughout, to show
    // later which entries a call with a small capacity has written.
    std::vector<double> t(rows), sv(rows), t2(rows + 1, -3.0);
    std::vector<int64_t> r(rows), e(rows), c(rows);
    const int32_t steps = FIT(boolsplit_km_curve)(rows, time.data(), wt.data(), ev.data(),
                                                  t.data(), r.data(), e.data(), c.data(),
                                                  sv.data(), rows);
    ASSERT_GT(steps, 3);
    std::vector<double> ft(steps), fs(steps);
    std::vector<int64_t> fr(steps), fe(steps), fc(steps);
    // Called without buffers, it returns the number of steps, so a host can ask first and then
    // allocate. The call below with full buffers must return the same number.
    EXPECT_EQ(FIT(boolsplit_fit_km)(f.get(), g, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              steps);
    EXPECT_EQ(FIT(boolsplit_fit_km)(f.get(), g, ft.data(), fr.data(), fe.data(), fc.data(),
                                    fs.data(), steps),
              steps);
    t.resize(steps), sv.resize(steps), r.resize(steps), e.resize(steps), c.resize(steps);
    EXPECT_EQ(ft, t);
    EXPECT_EQ(fs, sv);
    EXPECT_EQ(fr, r);
    EXPECT_EQ(fe, e);
    EXPECT_EQ(fc, c);
    // a smaller capacity writes that many steps only
    EXPECT_EQ(FIT(boolsplit_fit_km)(f.get(), g, t2.data(), nullptr, nullptr, nullptr, nullptr, 2),
              steps);
    // Two steps are written and the third place still holds -3, but the return value was the full
    // number of steps. The check that there are more than 3 steps makes sure that 2 really was too
    // small.
    EXPECT_EQ(t2[1], t[1]);
    EXPECT_EQ(t2[2], -3.0);
  }
  EXPECT_EQ(FIT(boolsplit_fit_km)(f.get(), 2, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
  // The same rows as new data: every weight 1, no response; a row in a
  // group stays there, a row missing a named predictor stays in neither.
  std::vector<int32_t> codes(size_t(d.n), 99);
  ASSERT_EQ(FIT(boolsplit_fit_classify)(f.get(), 0, d.n, d.x.data(), codes.data()), 0);
  // Rows coded 0, 1 or missing a predictor keep their code as new data. The others were left out
  // for reasons that new rows do not have, such as a weight of 0 or no response, so they may now
  // fall in either group or in neither.
  for (int32_t i = 0; i < d.n; ++i) {
    if (groups[i] == 0 || groups[i] == 1 || groups[i] == BOOLSPLIT_NEITHER_MISSING_PREDICTOR) {
      EXPECT_EQ(codes[i], groups[i]) << i;
    } else {
      EXPECT_TRUE(codes[i] == 0 || codes[i] == 1 || codes[i] == -1) << i;
    }
  }
  std::vector<int8_t> bad = d.x;
  // One value that is not 0, 1 or -1 refuses the whole call, and the codes must then stay
  // untouched, also for the rows before it.
  bad[17] = 3;
  std::vector<int32_t> untouched(size_t(d.n), 99);
  EXPECT_EQ(FIT(boolsplit_fit_classify)(f.get(), 0, d.n, bad.data(), untouched.data()), -1);
  EXPECT_EQ(untouched, std::vector<int32_t>(size_t(d.n), 99));
  EXPECT_EQ(FIT(boolsplit_fit_classify)(f.get(), 20, d.n, d.x.data(), codes.data()), -1);
  EXPECT_EQ(FIT(boolsplit_fit_classify)(f.get(), 0, 0, nullptr, nullptr), 0);
}

// ---- validation in the caller's units -----------------------------------------------

TEST(FitValidation, FiguresAreTheRunsInTheCallersUnits) {
  Data d = planted(150, 5, false, 81);
  // Responses this small have scores around 1e-30 of the usual ones, which makes the library use a
  // score factor other than 1. Without that the conversion under test would be a division by 1.
  for (double& v : d.y) v *= 1e-15;
  boolsplit_fit_options o = defaults();
  o.permutations = 9;
  o.folds = 3;
  o.seed = 5;
  const Fit f = run(d, o);
  const boolsplit_fit_summary s = summary_of(f);
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.validation_status, 0) << FIT(boolsplit_fit_message)(f.get());
  ASSERT_EQ(s.validated, 1);
  ASSERT_NE(s.score_factor, 1.0);
  // the run on the search's floats, directly
  boolsplit_response info{};
  const std::vector<float> y = prepared(d, info);
  const std::vector<int32_t> wt = d.weights();
  const boolsplit_data data{d.n, d.nv, d.x.data(), y.data(), nullptr, wt.data()};
  boolsplit_options so;
  // The direct run uses the library's default search options and the fit its own defaults. The
  // comparison holds only while both describe the same search, so a changed default on one side
  // shows up here.
  FIT(boolsplit_options_default)(&so);
  boolsplit_validation_options vo;
  FIT(boolsplit_validation_options_default)(&vo);
  vo.permutations = 9;
  vo.folds = 3;
  vo.seed = 5;
  boolsplit_validation* v = nullptr;
  ASSERT_EQ(FIT(boolsplit_validate)(&data, &so, &vo, &v), 0);
  boolsplit_validation_summary want{}, got{};
  FIT(boolsplit_validation_summary_get)(v, &want);
  ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(f.get(), &got), 1);
  const double k = s.score_factor;
  // The statistic is a float, so the division is done in double and then narrowed, as the fit must
  // do it. Quantiles and means are doubles and are not narrowed. The p-value, the count and the
  // size have no unit and stay as they are.
  EXPECT_EQ(got.statistic, float(want.statistic / k));
  EXPECT_EQ(got.p_value, want.p_value);
  EXPECT_EQ(got.exceed, want.exceed);
  EXPECT_EQ(got.chosen_size, want.chosen_size);
  for (int q = 0; q < BOOLSPLIT_QUANTILES; ++q) EXPECT_EQ(got.quantile[q], want.quantile[q] / k);
  for (int32_t r = 0; r < want.cv_sizes; ++r) {
    EXPECT_EQ(got.cv[r].folds, want.cv[r].folds);
    // A mean exists where at least one fold had an expression of that size; without one there is
    // no figure to convert.
    if (want.cv[r].folds > 0) {
      EXPECT_EQ(got.cv[r].mean, want.cv[r].mean / k);
    }
  }
  std::vector<float> permuted(9);
  // One place more than there are permutations: the call must return 9, not the capacity 10, and
  // leave the tenth value at -1.
  std::vector<double> fit_permuted(10, -1.0);
  ASSERT_EQ(FIT(boolsplit_validation_permuted)(v, permuted.data(), 9), 9);
  ASSERT_EQ(FIT(boolsplit_fit_permuted)(f.get(), fit_permuted.data(), 10), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(fit_permuted[i], permuted[i] / k);
  EXPECT_EQ(fit_permuted[9], -1.0);
  for (int32_t fold = 1; fold <= 3; ++fold) {
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      double a = 0, b = 0;
      // Folds and sizes count from 1 here. The fit must have a score for exactly those pairs that
      // the direct run has, and the scores are compared where one exists.
      const int32_t has = FIT(boolsplit_validation_fold_score)(v, fold, size, &a);
      EXPECT_EQ(FIT(boolsplit_fit_fold_score)(f.get(), fold, size, &b), has);
      if (has) {
        EXPECT_EQ(b, a / k);
      }
    }
  }
  EXPECT_NE(FIT(boolsplit_fit_validation)(f.get()), nullptr);
  FIT(boolsplit_validation_free)(v);
}

// The cross-validated size as the reported model: the whole data's best
// expression of the size the folds chose, with the groups, curves and row
// groups a fit of that size given directly reports.
TEST(FitValidation, TheCrossValidatedSizeIsReportedAsThatSize) {
  for (const bool survival : {false, true}) {
    SCOPED_TRACE(survival ? "survival" : "regression");
    Data d = survival ? pbc() : planted(300, 8, false, 17);
    boolsplit_fit_options o = defaults(survival);
    o.folds = 4;
    o.seed = 3;
    o.size = BOOLSPLIT_FIT_SIZE_CV;
    const Fit cv = run(d, o);
    const boolsplit_fit_summary s = summary_of(cv);
    ASSERT_EQ(s.validated, 1) << FIT(boolsplit_fit_message)(cv.get());
    boolsplit_validation_summary vs{};
    ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(cv.get(), &vs), 1);
    ASSERT_GE(vs.chosen_size, 1);
    EXPECT_EQ(s.size, vs.chosen_size);
    // The folds and the seed stay in the options, so the second run validates again but reports
    // the size given here whatever the folds say. Equal results show that the folds decide the
    // size and nothing else about the model.
    o.size = vs.chosen_size;
    const Fit direct = run(d, o);
    EXPECT_EQ(summary_of(direct).size, vs.chosen_size);
    EXPECT_STREQ(FIT(boolsplit_fit_expression)(cv.get(), 0, 1),
                 FIT(boolsplit_fit_expression)(direct.get(), 0, 1));
    boolsplit_groups a{}, b{};
    ASSERT_EQ(FIT(boolsplit_fit_groups)(cv.get(), &a), 1);
    ASSERT_EQ(FIT(boolsplit_fit_groups)(direct.get(), &b), 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    std::vector<int32_t> ga(static_cast<size_t>(d.n)), gb(static_cast<size_t>(d.n));
    ASSERT_EQ(FIT(boolsplit_fit_row_groups)(cv.get(), ga.data()), 1);
    ASSERT_EQ(FIT(boolsplit_fit_row_groups)(direct.get(), gb.data()), 1);
    EXPECT_EQ(ga, gb);
    boolsplit_fit_model m{};
    ASSERT_EQ(FIT(boolsplit_fit_model_get)(cv.get(), 0, &m), 1);
    EXPECT_EQ(m.reported, 1);
    EXPECT_EQ(m.size, vs.chosen_size);
  }
}

// A penalty too large for the whole data: no model, but the permutation
// test still runs on the statistic status 2 defines, beside the message.
TEST(FitValidation, StatusTwoGivesAPValueWithTheMessage) {
  Data t = pbc();
  boolsplit_fit_options o = defaults(true);
  // Far above half the best single score of these data, so the whole-data search must end in
  // status 2 while the validation run still succeeds with its own status.
  o.penalty = 1000.0;
  o.permutations = 5;
  const Fit f = run(t, o);
  const boolsplit_fit_summary s = summary_of(f);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.validation_status, 0);
  EXPECT_EQ(s.validated, 1);
  EXPECT_NE(std::string(FIT(boolsplit_fit_message)(f.get())).find("too large"), std::string::npos);
  boolsplit_validation_summary vs{};
  ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(f.get(), &vs), 1);
  EXPECT_EQ(vs.whole_status, 2);
  EXPECT_EQ(vs.permutations, 5);
  EXPECT_GT(vs.p_value, 0.0);
  EXPECT_LE(vs.p_value, 1.0);
  // The observed search counts as one of the permutations plus one: with 5 of them and none
  // exceeding it the p-value is 1 / 6, with all of them exceeding it 6 / 6. It can therefore not
  // be 0.
  EXPECT_EQ(vs.p_value, (1.0 + vs.exceed) / 6.0);
}

// A search refused (status 5) runs no validation.
TEST(FitValidation, NoRunAfterARefusedSearch) {
  Data t = pbc();
  boolsplit_fit_options o = defaults(true);
  o.permutations = 5;
  o.threads = -1;  // refused by the option checks
  const Fit f = run(t, o);
  const boolsplit_fit_summary s = summary_of(f);
  EXPECT_EQ(s.status, 5);
  // The message already belongs to the refusal, so -1 is what tells a host that the validation was
  // not tried.
  EXPECT_EQ(s.validation_status, -1);
  EXPECT_EQ(s.validated, 0);
  EXPECT_EQ(FIT(boolsplit_fit_validation)(f.get()), nullptr);
}

// ---- notes --------------------------------------------------------------------------

TEST(FitNotes, OnlyWhatTheUserMustKnow) {
  struct Case {
    const char* about;
    void (*change)(Data&);
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"ordinary data", [](Data&) {}, {}},
      {"a response far below 0", [](Data& d) { for (double& v : d.y) v -= 1e12; }, {}},
      {"a column of -1 and 1",
       [](Data& d) {
         // A 0 becomes -1 and anything else becomes 1, so the column ends up without a 0, which is
         // the sign the note looks for.
         for (int32_t i = 0; i < d.n; ++i) d.at(i, 4) = d.at(i, 4) == 0 ? -1 : 1;
       },
       {"column 'x5' holds -1 and 1 but no 0: -1 means missing, so its -1 rows take no part "
        "where it is used; recode a -1/+1 column to 0/1"}},
      {"responses the floats cannot tell apart",
       [](Data& d) {
         // Near 1e30 doubles lie about 1.4e14 apart, so the three values differ, but 32-bit floats
         // lie about 7.6e22 apart and take them as one. Three values become one, so 200 distinct
         // responses become 198.
         d.y[0] = 1e30;
         d.y[1] = 1e30 + 1e15;
         d.y[2] = 1e30 + 2e15;
       },
       {"200 distinct responses become 198 distinct values in the search's 32-bit floats: the "
        "search cannot tell some of them apart"}},
  };
  for (const Case& c : cases) {
    Data d = planted(200, 5, false, 91);
    c.change(d);
    const Fit f = run(d, defaults());
    EXPECT_EQ(notes_of(f), c.notes) << c.about;
    EXPECT_EQ(summary_of(f).notes, int32_t(c.notes.size())) << c.about;
  }
  // the permutation test's statistic of a size the search does not have
  {
    Data d = planted(200, 5, false, 91);
    const Fit plain = run(d, defaults());
    int32_t missing = 0;
    // Counts down from 20 and keeps the first size without an expression, the largest gap. It is
    // taken from a plain fit so that the test does not depend on how far the search gets on these
    // data.
    for (int32_t size = BOOLSPLIT_MAX_MODEL; size >= 1 && missing == 0; --size) {
      if (FIT(boolsplit_fit_model_get)(plain.get(), size, nullptr) == 0) missing = size;
    }
    ASSERT_GT(missing, 0);
    for (const int32_t size : {1, missing}) {
      boolsplit_fit_options o = defaults();
      o.permutations = 5;
      o.statistic = BOOLSPLIT_STATISTIC_SIZE;
      o.statistic_size = size;
      const Fit f = run(d, o);
      ASSERT_EQ(summary_of(f).validated, 1);
      boolsplit_validation_summary v{};
      ASSERT_EQ(FIT(boolsplit_fit_validation_summary)(f.get(), &v), 1);
      // A size the search has must raise no note; it is the counterpart to the gap tested after
      // it.
      if (size == 1) {
        EXPECT_TRUE(notes_of(f).empty());
        continue;
      }
      // Without an expression the observed statistic is minus infinity. The 5 permuted searches
      // all reach that, so the p-value is (1 + 5) / 6 = 1.
      EXPECT_EQ(v.statistic, -INFINITY);
      EXPECT_EQ(v.p_value, 1.0);
      EXPECT_EQ(notes_of(f),
                std::vector<std::string>{
                    "the search found no expression of size " + std::to_string(size) +
                    ": the permutation test's statistic is -infinity, which every permuted "
                    "search reaches (p-value 1); choose a size the search has"});
    }
  }
  // survival times: a time beside another one apart, far from 0
  Data t = planted(200, 5, true, 92);
  // Near 1e9 32-bit floats are 64 apart, so these two times, 1 apart, become the same number and
  // their order is lost to the search.
  t.y[0] = 1e9;
  t.y[1] = 1e9 + 1;
  const Fit f = run(t, defaults(true));
  ASSERT_EQ(notes_of(f).size(), 1u);
  EXPECT_NE(notes_of(f)[0].find("distinct times become"), std::string::npos) << notes_of(f)[0];
}

// ---- the search hook, cancellation ----------------------------------------------------

int32_t g_hook_calls = 0;

// Has the signature of boolsplit_search, so it can stand in its place, and passes everything on
// unchanged. The hook has no argument of its own for a host, hence the counter outside the
// function.
int32_t counting_search(const boolsplit_data* d, const boolsplit_options* o,
                        boolsplit_result** r) {
  ++g_hook_calls;
  return FIT(boolsplit_search)(d, o, r);
}

// Ends like a search that ran out of memory: status 6 and no result. The fit has to pass the
// status on and supply the text without touching a result.
int32_t failing_search(const boolsplit_data*, const boolsplit_options*, boolsplit_result** r) {
  *r = nullptr;
  return 6;
}

TEST(FitSearch, TheHookRunsTheWholeDataSearch) {
  Data d = planted(200, 5, false, 101);
  const Fit plain = run(d, defaults());
  boolsplit_fit_options o = defaults();
  o.search = counting_search;
  // The counter is shared by all calls of the hook, so it is set back right before the run whose
  // calls are counted.
  g_hook_calls = 0;
  const Fit hooked = run(d, o);
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(expression(hooked, 0, 1), expression(plain, 0, 1));
  EXPECT_EQ(summary_of(hooked).best, summary_of(plain).best);
  o.search = failing_search;
  int32_t status = 0;
  const Fit failed = run(d, o, &status);
  EXPECT_EQ(status, 6);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(failed.get()), "out of memory");
  // a cancel flag set beforehand stops the search
  const int32_t stop = 1;
  // The options keep a pointer to the flag, not its value, so the flag must outlive the run.
  // Taking the defaults again also removes the failing hook, which would otherwise end the run
  // first.
  o = defaults();
  o.cancel = &stop;
  const Fit cancelled = run(d, o, &status);
  EXPECT_EQ(status, BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_STREQ(FIT(boolsplit_fit_message)(cancelled.get()), "the search was cancelled");
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(cancelled.get(), 0, nullptr), 0);
}

// The validation run's progress callback sets the host's cancel flag once
// the run reports its k-th search finished (the call after each search
// has the share k / searches).
// "validation interrupted after r of R searches": R as given and r from
// k (the search after which the flag was set) to R - 1; searches running
// side by side may finish after the flag is set and before they see it.
void expect_interrupted(const char* message, int32_t k, int32_t planned) {
  // The numbers start at -1 so that a text that does not match cannot look like a valid count. The
  // ASSERT below leaves this function alone; the calling test goes on.
  int32_t r = -1, total = -1;
  // 16 characters, because the 15 in the format leaves out the terminating zero that sscanf adds.
  // Reading the last word as well proves that the text goes on after the second number.
  char tail[16] = "";
  ASSERT_EQ(std::sscanf(message, "validation interrupted after %d of %d %15s", &r, &total, tail),
            3)
      << message;
  EXPECT_STREQ(tail, "searches");
  EXPECT_EQ(total, planned) << message;
  EXPECT_GE(r, k) << message;
  EXPECT_LT(r, planned) << message;
}

// One object is both the callback's user pointer and the home of the cancel flag, so it has to
// live as long as the run that points to it.
struct CancelAfter {
  int32_t k = 0;
  int32_t flag = 0;
  static int32_t call(void* user, int32_t search, int32_t searches, double share) {
    CancelAfter* c = static_cast<CancelAfter*>(user);
    // The share equals search / searches once that search is finished; earlier calls for the same
    // search have another share. The exact comparison works because both sides are the same
    // division: 3 / 9 for the third of nine.
    if (search == c->k && share == static_cast<double>(search) / searches) {
      // Stored atomically, because the threads of the search may read the flag at the same moment.
      // Relaxed order is enough, as nothing else is handed over with it.
      __atomic_store_n(&c->flag, 1, __ATOMIC_RELAXED);
    }
    return 0;
  }
};

// A validation run cancelled after its k-th search: the fit keeps every
// result of the whole-data search (the reported model, its groups and row
// groups, the models of every size, the histogram) as a fit without the
// run gives them; the run's status is 7 with how far it came, r of R
// (its whole-data search counted), and nothing runs after it.
TEST(FitValidation, ACancelledRunKeepsTheWholeDataSearch) {
  Data d = planted(200, 6, false, 23);
  boolsplit_fit_options plain_options = defaults();
  plain_options.threads = 2;
  const Fit plain = run(d, plain_options);
  const boolsplit_fit_summary want = summary_of(plain);
  ASSERT_EQ(want.status, 0);
  ASSERT_EQ(want.split_found, 1);
  struct Case {
    const char* what;
    int32_t permutations, folds, repeats, bootstrap, k, planned;
  };
  // The planned number is 1 for the whole-data search, plus the permutations, plus folds times
  // repeats: 1 + 8 = 9 and 1 + 4 + 3 * 2 = 11. The bootstrap is not part of it. In the last case
  // searches 2 to 5 are the permutations, so the seventh is among the folds.
  const Case cases[] = {
      {"after the whole-data search", 8, 0, 1, 0, 1, 9},
      {"among the permutations", 8, 0, 1, 0, 3, 9},
      {"among the folds, with the bootstrap asked", 4, 3, 2, 5, 7, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CancelAfter stop;
    stop.k = c.k;
    boolsplit_fit_options o = plain_options;
    o.permutations = c.permutations;
    o.folds = c.folds;
    o.cv_repeats = c.repeats;
    o.bootstrap = c.bootstrap;
    o.cancel = &stop.flag;
    o.run_progress = &CancelAfter::call;
    o.progress_user = &stop;
    int32_t status = -1;
    const Fit f = run(d, o, &status);
    const boolsplit_fit_summary s = summary_of(f);
    // The fit's own status stays 0, because its search was complete before the flag was set; the
    // cancellation shows in the validation status. The bootstrap, asked for in the last case, must
    // not have started and stays at -1.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s.has_results, 1);
    EXPECT_EQ(s.validation_status, BOOLSPLIT_STATUS_CANCELLED);
    EXPECT_EQ(s.validated, 0);
    EXPECT_EQ(s.bootstrap_status, -1);
    expect_interrupted(FIT(boolsplit_fit_message)(f.get()), c.k, c.planned);
    EXPECT_EQ(FIT(boolsplit_fit_validation_summary)(f.get(), nullptr), 0);
    // everything of the whole-data search, as without the run
    EXPECT_EQ(s.size, want.size);
    EXPECT_EQ(s.chosen_size, want.chosen_size);
    EXPECT_EQ(s.sizes, want.sizes);
    EXPECT_EQ(s.best, want.best);
    EXPECT_EQ(s.candidates, want.candidates);
    // Starts at 0, the reported model, and goes on through the sizes. For a size without an
    // expression both calls return the same and leave the structs at their zeros, so the
    // comparison by bytes holds there too.
    for (int32_t size = 0; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      EXPECT_EQ(expression(f, size, 1), expression(plain, size, 1)) << "size " << size;
      boolsplit_fit_model a{}, b{};
      EXPECT_EQ(FIT(boolsplit_fit_model_get)(f.get(), size, &a),
                FIT(boolsplit_fit_model_get)(plain.get(), size, &b));
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "size " << size;
    }
    boolsplit_groups a{}, b{};
    ASSERT_EQ(FIT(boolsplit_fit_groups)(f.get(), &a), 1);
    ASSERT_EQ(FIT(boolsplit_fit_groups)(plain.get(), &b), 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    std::vector<int32_t> ga(static_cast<size_t>(d.n)), gb(static_cast<size_t>(d.n));
    ASSERT_EQ(FIT(boolsplit_fit_row_groups)(f.get(), ga.data()), 1);
    ASSERT_EQ(FIT(boolsplit_fit_row_groups)(plain.get(), gb.data()), 1);
    EXPECT_EQ(ga, gb);
    std::vector<int64_t> ha(BOOLSPLIT_HIST_LEN), hb(BOOLSPLIT_HIST_LEN);
    ASSERT_EQ(FIT(boolsplit_fit_histogram)(f.get(), ha.data()), 1);
    ASSERT_EQ(FIT(boolsplit_fit_histogram)(plain.get(), hb.data()), 1);
    EXPECT_EQ(ha, hb);
  }
  // The size the folds were to choose is not reported; a note says so.
  CancelAfter stop;
  // The run plans 1 + 3 = 4 searches and is stopped after the second, before the folds can agree
  // on a size.
  stop.k = 2;
  boolsplit_fit_options o = plain_options;
  o.folds = 3;
  o.size = BOOLSPLIT_FIT_SIZE_CV;
  o.cancel = &stop.flag;
  o.run_progress = &CancelAfter::call;
  o.progress_user = &stop;
  const Fit f = run(d, o);
  EXPECT_EQ(summary_of(f).validation_status, BOOLSPLIT_STATUS_CANCELLED);
  EXPECT_EQ(summary_of(f).size, 0);
  EXPECT_EQ(FIT(boolsplit_fit_model_get)(f.get(), 0, nullptr), 0);
  expect_interrupted(FIT(boolsplit_fit_message)(f.get()), 2, 4);
  ASSERT_NE(FIT(boolsplit_fit_note)(f.get(), 0), nullptr);
  EXPECT_NE(std::string(FIT(boolsplit_fit_note)(f.get(), 0)).find("interrupted"),
            std::string::npos);
  // The model of a given size is still there; what is lost is the choice of which one to report.
  EXPECT_EQ(expression(f, 2, 1), expression(plain, 2, 1));
}

// ---- the rules that need no data ----------------------------------------------------

TEST(FitRules, VersionStructSizesStatusesAndPlan) {
  EXPECT_STREQ(FIT(boolsplit_version)(), BOOLSPLIT_VERSION);
  EXPECT_EQ(std::string(BOOLSPLIT_VERSION), std::to_string(BOOLSPLIT_VERSION_MAJOR) + "." +
                                                std::to_string(BOOLSPLIT_VERSION_MINOR) + "." +
                                                std::to_string(BOOLSPLIT_VERSION_PATCH));
  // Compares the sizes this test was compiled with to those the library was built with, so a
  // struct that differs between header and binary is found here. boolsplit_fit has no public size
  // and gives 0, like an unknown or empty name.
  const struct {
    const char* name;
    size_t size;
  } sizes[] = {
      {"boolsplit_fit_data", sizeof(boolsplit_fit_data)},
      {"boolsplit_fit_options", sizeof(boolsplit_fit_options)},
      {"boolsplit_fit_summary", sizeof(boolsplit_fit_summary)},
      {"boolsplit_fit_model", sizeof(boolsplit_fit_model)},
      {"boolsplit_plan", sizeof(boolsplit_plan)},
      {"boolsplit_response", sizeof(boolsplit_response)},
      {"boolsplit_group", sizeof(boolsplit_group)},
      {"boolsplit_groups", sizeof(boolsplit_groups)},
      {"boolsplit_data", sizeof(boolsplit_data)},
      {"boolsplit_options", sizeof(boolsplit_options)},
      {"boolsplit_summary", sizeof(boolsplit_summary)},
      {"boolsplit_validation_options", sizeof(boolsplit_validation_options)},
      {"boolsplit_validation_summary", sizeof(boolsplit_validation_summary)},
      {"boolsplit_cv_row", sizeof(boolsplit_cv_row)},
      {"boolsplit_size_row", sizeof(boolsplit_size_row)},
      {"boolsplit_effect", sizeof(boolsplit_effect)},
      {"boolsplit_bootstrap_summary", sizeof(boolsplit_bootstrap_summary)},
      {"boolsplit_fit", 0},
      {"", 0},
  };
  for (const auto& s : sizes) EXPECT_EQ(FIT(boolsplit_struct_size)(s.name), s.size) << s.name;
  EXPECT_EQ(FIT(boolsplit_struct_size)(nullptr), 0u);
  for (int32_t status = -1; status <= 8; ++status) {
    // Results exist for 0, 1, 3 and 4. A penalty too large (2), a refusal (5), no memory (6) and a
    // cancelled run (7) have none, and neither do -1 and 8, which lie outside the range.
    const bool results = status == 0 || status == 1 || status == 3 || status == 4;
    EXPECT_EQ(FIT(boolsplit_status_has_results)(status), int32_t{results}) << status;
  }
  // The plan's counts: tests/test_search_plan.cpp.
}

TEST(FitRules, DefaultsAreTheHeadersValues) {
  boolsplit_fit_options o;
  // Fills the struct with a byte pattern first, so a field that the function forgets to set holds
  // neither 0 nor its default and fails its check below. A new option needs a line here as well.
  std::memset(&o, 0x5a, sizeof o);
  FIT(boolsplit_fit_options_default)(&o);
  EXPECT_EQ(o.survival, 0);
  EXPECT_EQ(o.max_terms, BOOLSPLIT_DEFAULT_MAX_TERMS);
  EXPECT_EQ(o.max_sizes_count, 0);
  EXPECT_EQ(o.penalty, -1.0);
  EXPECT_EQ(o.balance, 0.0);
  EXPECT_EQ(o.threads, 0);
  EXPECT_EQ(o.size, BOOLSPLIT_FIT_SIZE_CHOSEN);
  EXPECT_EQ(o.permutations, 0);
  EXPECT_EQ(o.folds, 0);
  EXPECT_EQ(o.seed, 1u);
  EXPECT_EQ(o.best_mean, 0);
  EXPECT_EQ(o.progress, nullptr);
  EXPECT_EQ(o.run_progress, nullptr);
  EXPECT_EQ(o.cancel, nullptr);
  EXPECT_EQ(o.search, nullptr);
  EXPECT_EQ(o.bootstrap, 0);
  EXPECT_EQ(o.bootstrap_progress, nullptr);
  EXPECT_EQ(o.min_group, -1);
  EXPECT_EQ(o.min_events, -1);
  EXPECT_EQ(o.weights_as_copies, 0);
  EXPECT_EQ(o.cv_criterion, BOOLSPLIT_CV_GAIN);
  EXPECT_EQ(o.cv_repeats, 1);
}

}  // namespace
