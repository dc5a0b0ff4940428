// The effects of two groups (boolsplit_group_effect, boolsplit_fit_effect):
// the hazard ratio and its interval against R's coxph and the difference
// of means against R's t.test, on R survival's lung and veteran data with
// and without weights; the statuses of groups that allow no estimate; the
// fit's effect of its groups; the held-out effect against the validation
// run's folds searched again; the events at time 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "support/fit_host.h"
#include "support/survival_sets.h"

namespace {

using namespace boolsplit_test;
namespace sets = survival_sets;

// Rows and groups for boolsplit_group_effect: a group of -1 takes no part.
struct Groups {
  std::vector<double> y;
  std::vector<int32_t> event, group, wt;
};

boolsplit_effect effect_of(const Groups& g, bool survival, bool weighted) {
  boolsplit_effect e;
  std::memset(&e, 0x5a, sizeof e);
  EXPECT_EQ(FIT(boolsplit_group_effect)(int32_t(g.y.size()), g.group.data(), g.y.data(),
                                        weighted ? g.wt.data() : nullptr,
                                        survival ? g.event.data() : nullptr, &e),
            0);
  return e;
}

template <size_t N>
constexpr size_t count_of(const double (&)[N]) {
  return N;
}

// The weights of the R references: seq_len(n) %% k + 1.
std::vector<int32_t> r_weights(size_t n, int k) {
  std::vector<int32_t> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = int32_t((i + 1) % k) + 1;
  return w;
}

// lung grouped by `in_group` (NaN: neither), status 2 the event.
Groups lung(const std::function<double(size_t)>& in_group, const double* response = nullptr) {
  Groups g;
  const size_t n = count_of(sets::kLungTime);
  for (size_t i = 0; i < n; ++i) {
    g.y.push_back(response != nullptr ? response[i] : sets::kLungTime[i]);
    g.event.push_back(sets::kLungStatus[i] == 2 ? 1 : 0);
    const double v = in_group(i);
    g.group.push_back(std::isnan(v) ? -1 : int32_t(v));
  }
  g.wt = r_weights(n, 3);
  return g;
}

Groups veteran(const std::function<double(size_t)>& in_group, const double* response = nullptr) {
  Groups g;
  const size_t n = count_of(sets::kVeteranTime);
  for (size_t i = 0; i < n; ++i) {
    g.y.push_back(response != nullptr ? response[i] : sets::kVeteranTime[i]);
    g.event.push_back(sets::kVeteranStatus[i] == 1 ? 1 : 0);
    g.group.push_back(int32_t(in_group(i)));
  }
  g.wt = r_weights(n, 4);
  return g;
}

double female(size_t i) { return sets::kLungSex[i] == 2 ? 1 : 0; }
double ecog(size_t i) {
  return std::isnan(sets::kLungEcog[i]) ? NAN : sets::kLungEcog[i] >= 1 ? 1 : 0;
}
double treatment(size_t i) { return sets::kVeteranTrt[i] == 2 ? 1 : 0; }
double small_cell(size_t i) { return sets::kVeteranSmallcell[i]; }

// Times of 0 with events, ties of both groups, a weighted tie: Efron's
// weighted ties are not the rows repeated (the third case).
Groups time_zero() {
  Groups g;
  g.y = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 3};
  g.event = {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1};
  g.group = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0};
  g.wt = {1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 2, 1};
  return g;
}

Groups repeated(const Groups& g) {
  Groups r;
  for (size_t i = 0; i < g.y.size(); ++i) {
    for (int32_t c = 0; c < g.wt[i]; ++c) {
      r.y.push_back(g.y[i]);
      r.event.push_back(g.event[i]);
      r.group.push_back(g.group[i]);
      r.wt.push_back(1);
    }
  }
  return r;
}

void expect_relative(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-6 * std::fabs(want)) << what;
}

// ---- against R -------------------------------------------------------------

struct CoxCase {
  const char* about;
  double beta, se, hr, lower, upper, loglik0, loglik1;
};

// The reference figures, from
//
//   library(survival)
//   cx <- function(about, time, status, group, w = NULL) {
//     f <- if (is.null(w)) coxph(Surv(time, status) ~ group)
//          else coxph(Surv(time, status) ~ group, weights = w)
//     ci <- summary(f)$conf.int
//     cat(sprintf('{"%s", %.15g, %.15g, %.15g, %.15g, %.15g, %.15g, %.15g},\n', about, coef(f),
//                 sqrt(f$var[1, 1]), exp(coef(f)), ci[3], ci[4], f$loglik[1], f$loglik[2]))
//   }
//   lw <- seq_len(nrow(lung)) %% 3 + 1
//   vw <- seq_len(nrow(veteran)) %% 4 + 1
//   cx("lung, female", lung$time, lung$status == 2, lung$sex == 2)
//   cx("lung, female, weighted", lung$time, lung$status == 2, lung$sex == 2, lw)
//   cx("lung, ecog 1 or more", lung$time, lung$status == 2, lung$ph.ecog >= 1)
//   cx("lung, ecog 1 or more, weighted", lung$time, lung$status == 2, lung$ph.ecog >= 1, lw)
//   cx("veteran, treatment 2", veteran$time, veteran$status, veteran$trt == 2)
//   cx("veteran, treatment 2, weighted", veteran$time, veteran$status, veteran$trt == 2, vw)
//   cx("veteran, small cell", veteran$time, veteran$status, veteran$celltype == "smallcell")
//   cx("veteran, small cell, weighted", veteran$time, veteran$status,
//      veteran$celltype == "smallcell", vw)
//   t <- c(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 3)
//   e <- c(1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1)
//   g <- c(1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0)
//   w <- c(1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 2, 1)
//   cx("events at time 0 and ties", t, e, g)
//   cx("events at time 0 and ties, weighted", t, e, g, w)
//   cx("the weighted ties, rows repeated", rep(t, w), rep(e, w), rep(g, w))
//
// (R 4, survival 3.5.3; coxph's defaults: Efron's ties, eps 1e-9.)
TEST(EffectsAgainstR, HazardRatiosAndIntervalsOfCoxph) {
  struct Case {
    CoxCase want;
    Groups data;
    bool weighted;
  };
  const Case cases[] = {
      {{"lung, female", -0.531023537619508, 0.167178583230754, 0.588002818563589,
        0.423717830353915, 0.815984813171386, -749.909801390395, -744.592999024953},
       lung(female), false},
      {{"lung, female, weighted", -0.704054938808407, 0.12149402532906, 0.49457575781786,
        0.389777641369659, 0.627550567963776, -1709.75221265233, -1691.66208953293},
       lung(female), true},
      {{"lung, ecog 1 or more", 0.53148952382378, 0.187609088986158, 1.70146479439795,
        1.17795804157604, 2.45762781389254, -744.48045576144, -740.093961099361},
       lung(ecog), false},
      {{"lung, ecog 1 or more, weighted", 0.592651070930216, 0.134469324664722,
        1.80877726162514, 1.38971131366538, 2.35421209426803, -1691.38450131924,
        -1680.66428201912},
       lung(ecog), true},
      {{"veteran, treatment 2", 0.0177425695187366, 0.18066101228769, 1.01790090393894,
        0.714375526106933, 1.45038878345424, -505.449054918058, -505.444233228747},
       veteran(treatment), false},
      {{"veteran, treatment 2, weighted", -0.0685387832359673, 0.115298153183092,
        0.933757245273684, 0.744889785137972, 1.17051221603153, -1556.47968401958,
        -1556.30287366202},
       veteran(treatment), true},
      {{"veteran, small cell", 0.605848803799905, 0.191851199392668, 1.83280724258515,
        1.25838274724982, 2.66944409069025, -505.449054918058, -500.747858870034},
       veteran(small_cell), false},
      {{"veteran, small cell, weighted", 0.705250983239511, 0.124774057948525, 2.0243547002686,
        1.58518056734467, 2.58520198702925, -1556.47968401958, -1541.45546234144},
       veteran(small_cell), true},
      {{"events at time 0 and ties", 1.24458870801479, 0.742000704137001, 3.47150670279115,
        0.810822634452402, 14.8631257632107, -16.6913776296576, -15.2247246643387},
       time_zero(), false},
      {{"events at time 0 and ties, weighted", 1.16081951055709, 0.6342259156071,
        3.19254853158075, 0.921050472765092, 11.0660234459245, -28.8283485127332,
        -27.0184367419056},
       time_zero(), true},
      {{"the weighted ties, rows repeated", 1.21695981215782, 0.634892523569708,
        3.37690568425465, 0.972965487040692, 11.7203458419019, -28.4552174428874,
        -26.4704872155401},
       repeated(time_zero()), false},
  };
  for (const Case& c : cases) {
    const std::string about = c.want.about;
    const boolsplit_effect e = effect_of(c.data, true, c.weighted);
    ASSERT_EQ(e.status, BOOLSPLIT_EFFECT_OK) << about;
    EXPECT_EQ(e.kind, BOOLSPLIT_EFFECT_HAZARD_RATIO) << about;
    EXPECT_EQ(e.adjusted, 0) << about;
    EXPECT_GT(e.iterations, 0) << about;
    expect_relative(e.coefficient, c.want.beta, about + ": beta");
    expect_relative(e.std_error, c.want.se, about + ": se");
    expect_relative(e.estimate, c.want.hr, about + ": hazard ratio");
    expect_relative(e.lower, c.want.lower, about + ": lower");
    expect_relative(e.upper, c.want.upper, about + ": upper");
    expect_relative(e.log_likelihood[0], c.want.loglik0, about + ": log-likelihood at 0");
    expect_relative(e.log_likelihood[1], c.want.loglik1, about + ": log-likelihood");
    expect_relative(e.statistic, c.want.beta / c.want.se, about + ": z");
    EXPECT_NEAR(e.p_value, std::erfc(std::fabs(c.want.beta / c.want.se) / std::sqrt(2.0)),
                1e-6 * e.p_value)
        << about;
    EXPECT_TRUE(std::isinf(e.df)) << about;
    // the rows and weighted events of each group
    int64_t rows[2] = {0, 0}, weight[2] = {0, 0}, events[2] = {0, 0};
    for (size_t i = 0; i < c.data.y.size(); ++i) {
      const int32_t g = c.data.group[i];
      if (g != 0 && g != 1) continue;
      const int32_t w = c.weighted ? c.data.wt[i] : 1;
      rows[g] += 1;
      weight[g] += w;
      events[g] += c.data.event[i] * w;
    }
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(e.rows[g], rows[g]) << about;
      EXPECT_EQ(e.weight[g], weight[g]) << about;
      EXPECT_EQ(e.events[g], events[g]) << about;
      EXPECT_TRUE(std::isnan(e.mean[g]) && std::isnan(e.sd[g])) << about;
    }
  }
}

struct WelchCase {
  const char* about;
  double difference, se, df, lower, upper, t, p;
};

// The references, from
//
//   tt <- function(about, y, group, w = rep(1, length(y))) {
//     keep <- !is.na(y) & !is.na(group)
//     a <- rep(y[keep & group], w[keep & group]); b <- rep(y[keep & !group], w[keep & !group])
//     r <- t.test(a, b)
//     cat(sprintf('{"%s", %.15g, %.15g, %.15g, %.15g, %.15g, %.15g, %.15g},\n', about,
//                 mean(a) - mean(b), r$stderr, r$parameter, r$conf.int[1], r$conf.int[2],
//                 r$statistic, r$p.value))
//   }
//   tt("lung, age by sex", lung$age, lung$sex == 2)
//   tt("lung, age by sex, weighted", lung$age, lung$sex == 2, lw)
//   tt("lung, weight loss by sex (missing values)", lung$wt.loss, lung$sex == 2)
//   tt("veteran, karnofsky by treatment, weighted", veteran$karno, veteran$trt == 2, vw)
//   tt("veteran, karnofsky by small cell", veteran$karno, veteran$celltype == "smallcell")
//   t.test(c(1, 2, 3, 3), c(4, 6))
//
// The last by hand: group 1 is 1, 2 and 3 of weight 2 (W 4), group 0 is 4
// and 6. m1 = 9/4, s1^2 = (1.25^2 + 0.25^2 + 2 x 0.75^2)/3 = 11/12, v1 =
// 11/48; m0 = 5, s0^2 = 2, v0 = 1; se = sqrt(59/48) = 1.1086779; df =
// (59/48)^2 / ((11/48)^2/3 + 1) = 1.4848571; t = -2.75/se = -2.4804319.
TEST(EffectsAgainstR, DifferencesAndIntervalsOfWelchsTTest) {
  struct Case {
    WelchCase want;
    Groups data;
    bool weighted;
  };
  Groups hand;
  hand.y = {1, 2, 3, 4, 6};
  hand.group = {1, 1, 1, 0, 0};
  hand.wt = {1, 1, 2, 1, 1};
  hand.event.assign(5, 0);
  const Case cases[] = {
      {{"worked by hand", -2.75, 1.108677891304173, 1.484857102232334, -9.516652559513195,
        4.016652559513195, -2.480431892409335, 0.173121086269491},
       hand, true},
      {{"lung, age by sex", -2.26280193236715, 1.21448631182059, 194.715498281385,
        -4.65803860993918, 0.132434745204871, -1.86317615138459, 0.0639433611988746},
       lung(female, sets::kLungAge), false},
      {{"lung, age by sex, weighted", -2.80288579114698, 0.843652670391271, 394.394699687916,
        -4.46150452761495, -1.14426705467901, -3.32232195726595, 0.000976064393566873},
       lung(female, sets::kLungAge), true},
      {{"lung, weight loss by sex (missing values)", -3.45130813953488, 1.82668883886441,
        180.5035340772, -7.05571880896559, 0.153102529895822, -1.88937933276061,
        0.0604442919242591},
       lung(female, sets::kLungWtLoss), false},
      {{"veteran, karnofsky by treatment, weighted", 0.120177838577291, 2.10834382379907,
        335.482697290191, -4.02706169762901, 4.26741737478359, 0.057001062739729,
        0.954578282441918},
       veteran(treatment, sets::kVeteranKarno), true},
      {{"veteran, karnofsky by small cell", -7.73923220973783, 3.48517984721946,
        100.772891188548, -14.6530804178595, -0.825384001616145, -2.22061200540693,
        0.0286165334407943},
       veteran(small_cell, sets::kVeteranKarno), false},
  };
  for (const Case& c : cases) {
    const std::string about = c.want.about;
    const boolsplit_effect e = effect_of(c.data, false, c.weighted);
    ASSERT_EQ(e.status, BOOLSPLIT_EFFECT_OK) << about;
    EXPECT_EQ(e.kind, BOOLSPLIT_EFFECT_MEAN_DIFFERENCE) << about;
    EXPECT_EQ(e.adjusted, 0) << about;
    expect_relative(e.estimate, c.want.difference, about + ": difference");
    EXPECT_EQ(e.coefficient, e.estimate) << about;
    expect_relative(e.std_error, c.want.se, about + ": se");
    expect_relative(e.df, c.want.df, about + ": df");
    expect_relative(e.lower, c.want.lower, about + ": lower");
    expect_relative(e.upper, c.want.upper, about + ": upper");
    expect_relative(e.statistic, c.want.t, about + ": t");
    expect_relative(e.p_value, c.want.p, about + ": p");
    expect_relative(e.mean[1] - e.mean[0], c.want.difference, about + ": means");
    EXPECT_TRUE(std::isnan(e.log_likelihood[0])) << about;
  }
}

// The weights are frequencies: the rows repeated give the same figures
// (to rounding: the sums run in another order).
TEST(Effects, AWeightIsThatManyRows) {
  const Groups g = veteran(small_cell, sets::kVeteranKarno);
  const boolsplit_effect a = effect_of(g, false, true), b = effect_of(repeated(g), false, false);
  for (auto field : {&boolsplit_effect::estimate, &boolsplit_effect::lower,
                     &boolsplit_effect::upper, &boolsplit_effect::df, &boolsplit_effect::p_value}) {
    EXPECT_NEAR(a.*field, b.*field, 1e-12 * std::fabs(b.*field));
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(a.weight[k], b.weight[k]);
    EXPECT_EQ(b.rows[k], a.weight[k]);
  }
}

// Rows in neither group, of weight 0 or without a response change nothing.
TEST(Effects, RowsThatTakeNoPartChangeNothing) {
  for (const bool survival : {false, true}) {
    Groups g = lung(female);
    const boolsplit_effect want = effect_of(g, survival, true);
    const size_t n = g.y.size();
    Groups more = g;
    for (size_t i = 0; i < n; i += 7) {
      more.y.push_back(i % 2 ? NAN : 5.0);
      more.event.push_back(1);
      more.group.push_back(i % 3 == 0 ? BOOLSPLIT_NEITHER_MISSING_PREDICTOR
                                      : i % 3 == 1 ? 1 : BOOLSPLIT_NEITHER_ZERO_WEIGHT);
      more.wt.push_back(i % 3 == 1 && i % 2 == 0 ? 0 : 4);
    }
    const boolsplit_effect got = effect_of(more, survival, true);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "survival " << survival;
  }
}

// Groups that allow no estimate, or no interval.
TEST(Effects, StatusesOfGroupsWithoutAnInterval) {
  struct Case {
    const char* about;
    bool survival;
    std::vector<double> y;
    std::vector<int32_t> event, group, wt;
    int32_t status;
    double estimate;  // NaN: not a number
  };
  const double inf = INFINITY;
  const Case cases[] = {
      {"regression, an empty group", false, {1, 2, 3}, {}, {1, 1, 1}, {1, 1, 1},
       BOOLSPLIT_EFFECT_TOO_FEW, NAN},
      {"regression, a group of one row", false, {1, 2, 3, 7}, {}, {1, 1, 1, 0}, {1, 1, 1, 1},
       BOOLSPLIT_EFFECT_TOO_FEW, -5},
      {"regression, one row of weight 2 is two rows", false, {1, 2, 3, 7}, {}, {1, 1, 1, 0},
       {1, 1, 1, 2}, BOOLSPLIT_EFFECT_OK, -5},
      {"regression, both groups constant", false, {2, 2, 5, 5}, {}, {1, 1, 0, 0}, {1, 3, 1, 1},
       BOOLSPLIT_EFFECT_NO_SPREAD, -3},
      {"regression, one group constant", false, {2, 2, 5, 6}, {}, {1, 1, 0, 0}, {1, 1, 1, 1},
       BOOLSPLIT_EFFECT_OK, -3.5},
      {"survival, no events", true, {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1},
       BOOLSPLIT_EFFECT_TOO_FEW, NAN},
      {"survival, an empty group", true, {1, 2, 3, 4}, {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1},
       BOOLSPLIT_EFFECT_TOO_FEW, NAN},
      {"survival, never both at risk at an event", true, {1, 2, 3, 4}, {0, 0, 1, 1},
       {0, 0, 1, 1}, {1, 1, 1, 1}, BOOLSPLIT_EFFECT_TOO_FEW, NAN},
      {"survival, group 0 never dies beside group 1", true, {1, 2, 3, 4, 5}, {1, 1, 0, 0, 1},
       {1, 1, 0, 0, 0}, {1, 1, 1, 1, 1}, BOOLSPLIT_EFFECT_UNBOUNDED, inf},
      {"survival, group 1 never dies beside group 0", true, {1, 2, 3, 4}, {1, 1, 0, 0},
       {0, 0, 1, 1}, {1, 2, 1, 1}, BOOLSPLIT_EFFECT_UNBOUNDED, 0.0},
  };
  for (const Case& c : cases) {
    boolsplit_effect e;
    std::vector<int32_t> event = c.event;
    ASSERT_EQ(FIT(boolsplit_group_effect)(int32_t(c.y.size()), c.group.data(), c.y.data(),
                                          c.wt.data(), c.survival ? event.data() : nullptr, &e),
              0)
        << c.about;
    EXPECT_EQ(e.status, c.status) << c.about;
    if (std::isnan(c.estimate)) {
      EXPECT_TRUE(std::isnan(e.estimate)) << c.about << ": " << e.estimate;
    } else {
      EXPECT_DOUBLE_EQ(e.estimate, c.estimate) << c.about;
    }
    const bool interval = c.status == BOOLSPLIT_EFFECT_OK;
    EXPECT_EQ(std::isfinite(e.lower) && std::isfinite(e.upper), interval) << c.about;
    EXPECT_EQ(std::isfinite(e.p_value), interval) << c.about;
    if (interval) {
      EXPECT_LT(e.lower, e.estimate) << c.about;
      EXPECT_GT(e.upper, e.estimate) << c.about;
    }
  }
  // one group constant: Welch's df is the other's weight less 1
  boolsplit_effect e;
  const std::vector<double> y = {2, 2, 5, 6, 9};
  const std::vector<int32_t> group = {1, 1, 0, 0, 0};
  ASSERT_EQ(FIT(boolsplit_group_effect)(5, group.data(), y.data(), nullptr, nullptr, &e), 0);
  EXPECT_NEAR(e.df, 2.0, 1e-12);
}

TEST(Effects, BadArgumentsWriteNothing) {
  const std::vector<double> y = {1, 2, 3};
  const std::vector<int32_t> group = {1, 0, 1}, wt = {1, -1, 1};
  boolsplit_effect e;
  std::memset(&e, 0x33, sizeof e);
  const boolsplit_effect before = e;
  EXPECT_EQ(FIT(boolsplit_group_effect)(3, group.data(), y.data(), wt.data(), nullptr, &e),
            BOOLSPLIT_INPUT_BAD_ARGUMENT);
  EXPECT_EQ(FIT(boolsplit_group_effect)(-1, group.data(), y.data(), nullptr, nullptr, &e),
            BOOLSPLIT_INPUT_BAD_ARGUMENT);
  EXPECT_EQ(FIT(boolsplit_group_effect)(3, nullptr, y.data(), nullptr, nullptr, &e),
            BOOLSPLIT_INPUT_BAD_ARGUMENT);
  EXPECT_EQ(FIT(boolsplit_group_effect)(3, group.data(), nullptr, nullptr, nullptr, &e),
            BOOLSPLIT_INPUT_BAD_ARGUMENT);
  EXPECT_EQ(FIT(boolsplit_group_effect)(3, group.data(), y.data(), nullptr, nullptr, nullptr),
            BOOLSPLIT_INPUT_BAD_ARGUMENT);
  EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
  EXPECT_EQ(FIT(boolsplit_group_effect)(0, nullptr, nullptr, nullptr, nullptr, &e), 0);
  EXPECT_EQ(e.status, BOOLSPLIT_EFFECT_TOO_FEW);
}

// ---- the fit's effects -------------------------------------------------------

// Planted data with weights of 0 to 3 and some missing values.
Data weighted_planted(bool survival, uint32_t seed) {
  Data d = planted(240, 6, survival, seed, 0.04);
  d.wt.resize(size_t(d.n));
  for (int32_t i = 0; i < d.n; ++i) d.wt[i] = (i * 7 + 3) % 4;
  d.y[5] = NAN;
  return d;
}

TEST(FitEffects, TheWholeDataEffectIsThatOfTheReportedGroups) {
  for (const bool survival : {false, true}) {
    Data d = weighted_planted(survival, 11);
    for (double& v : d.y) v = survival ? v : v + 1e6;  // an offset keeps the digits
    const Fit f = run(d, defaults(survival));
    ASSERT_EQ(summary_of(f).status, 0);
    const std::vector<int32_t> groups = row_groups(f, d.n);
    const std::vector<int32_t> ev = d.events32();
    boolsplit_effect want, got;
    ASSERT_EQ(FIT(boolsplit_group_effect)(d.n, groups.data(), d.y.data(), d.wt.data(),
                                          survival ? ev.data() : nullptr, &want),
              0);
    ASSERT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_WHOLE_DATA, &got), 1);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "survival " << survival;
    EXPECT_EQ(got.status, BOOLSPLIT_EFFECT_OK);
    // group 1 of (x1 AND x2) OR x3: the higher response, the shorter times
    if (survival) {
      EXPECT_GT(got.lower, 1.0);
    } else {
      EXPECT_GT(got.lower, 1.0);
      EXPECT_LT(got.upper, 3.0);
    }
    boolsplit_groups table;
    ASSERT_EQ(FIT(boolsplit_fit_groups)(f.get(), &table), 1);
    for (int g = 0; g < 2; ++g) EXPECT_EQ(got.weight[g], table.group[g].weight);
    // no folds: no held-out effect
    EXPECT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_HELD_OUT, &got), 0);
    EXPECT_EQ(FIT(boolsplit_fit_effect)(f.get(), 2, &got), 0);
    EXPECT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_WHOLE_DATA, nullptr), 0);
  }
  EXPECT_EQ(FIT(boolsplit_fit_effect)(nullptr, 0, nullptr), 0);
}

// The held-out effect, worked out from the validation run's folds with the
// searches of the library's interface: every unit's fold, each fold's
// training search of the other units, its expression of the reported size
// grouping the rows, the held-out units of a row and group as one row.
// The training models are the run's: their held-out scores are the run's
// fold scores.
TEST(FitEffects, TheHeldOutEffectIsTheFoldsModelsOnTheirHeldOutRows) {
  for (const bool survival : {false, true}) {
    Data d = weighted_planted(survival, 23);
    boolsplit_fit_options o = defaults(survival);
    o.folds = 4;
    o.seed = 9;
    o.threads = 3;
    const Fit f = run(d, o);
    const boolsplit_fit_summary s = summary_of(f);
    ASSERT_EQ(s.validated, 1) << FIT(boolsplit_fit_message)(f.get());
    ASSERT_GT(s.size, 0);
    const boolsplit_validation* v = FIT(boolsplit_fit_validation)(f.get());
    boolsplit_validation_summary vs;
    FIT(boolsplit_validation_summary_get)(v, &vs);
    std::vector<int32_t> fold_of(size_t(vs.units));
    ASSERT_EQ(FIT(boolsplit_validation_folds)(v, fold_of.data()), 1);
    std::vector<int32_t> row_of;
    for (int32_t i = 0; i < d.n; ++i) {
      for (int32_t c = 0; c < d.wt[i]; ++c) row_of.push_back(i);
    }
    ASSERT_EQ(row_of.size(), fold_of.size());
    boolsplit_response info{};
    const std::vector<float> y = prepared(d, info);
    const std::vector<int32_t> x32 = d.x32(false), ev = d.events32();
    std::vector<int32_t> held_count(size_t(d.n) * 2, 0);
    for (int32_t fold = 1; fold <= o.folds; ++fold) {
      std::vector<int32_t> kept;
      for (size_t u = 0; u < fold_of.size(); ++u) {
        if (fold_of[u] != fold) kept.push_back(row_of[u]);
      }
      const int32_t n = int32_t(kept.size());
      std::vector<int8_t> x(size_t(n) * d.nv), e(static_cast<size_t>(n));
      std::vector<float> ty(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < d.nv; ++j) x[size_t(j) * n + i] = d.at(kept[i], j);
        ty[i] = y[kept[i]];
        e[i] = int8_t(survival ? ev[kept[i]] : 0);
      }
      const boolsplit_data training{n, d.nv, x.data(), ty.data(), survival ? e.data() : nullptr,
                                    nullptr};
      boolsplit_options so;
      FIT(boolsplit_options_default)(&so);
      so.survival = survival;
      so.threads = 1;
      boolsplit_result* r = nullptr;
      ASSERT_TRUE(FIT(boolsplit_status_has_results)(FIT(boolsplit_search)(&training, &so, &r)));
      std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, -1), l0(BOOLSPLIT_LIST_LEN, -1);
      const int32_t has = FIT(boolsplit_result_model)(r, s.size, l1.data(), l0.data(), nullptr);
      FIT(boolsplit_result_free)(r);
      double run_score = 0.0;
      ASSERT_EQ(FIT(boolsplit_validation_fold_score)(v, fold, s.size, &run_score), has);
      if (has == 0) continue;
      std::vector<int32_t> codes(size_t(d.n));
      ASSERT_EQ(FIT(boolsplit_classify_rows)(d.n, d.nv, x32.data(), y.data(), d.wt.data(),
                                             l1.data(), l0.data(), BOOLSPLIT_LIST_LEN,
                                             codes.data()),
                0);
      std::vector<int32_t> in_fold(size_t(d.n), 0);
      for (size_t u = 0; u < fold_of.size(); ++u) {
        if (fold_of[u] != fold) continue;
        const int32_t row = row_of[u];
        in_fold[size_t(row)] += 1;
        if (codes[row] == 0 || codes[row] == 1) held_count[size_t(row) * 2 + codes[row]] += 1;
      }
      boolsplit_groups table;
      FIT(boolsplit_group_table)(d.n, codes.data(), d.y.data(), in_fold.data(),
                                 survival ? ev.data() : nullptr, 0.0, &table);
      EXPECT_NEAR(table.score * s.score_factor, run_score, 1e-4 * run_score)
          << "survival " << survival << " fold " << fold;
    }
    std::vector<double> py;
    std::vector<int32_t> pg, pw, pe;
    for (int32_t i = 0; i < d.n; ++i) {
      for (int32_t g = 0; g < 2; ++g) {
        if (held_count[size_t(i) * 2 + g] == 0) continue;
        py.push_back(d.y[i]);
        pg.push_back(g);
        pw.push_back(held_count[size_t(i) * 2 + g]);
        pe.push_back(survival ? ev[i] : 0);
      }
    }
    boolsplit_effect want, got;
    ASSERT_EQ(FIT(boolsplit_group_effect)(int32_t(py.size()), pg.data(), py.data(), pw.data(),
                                          survival ? pe.data() : nullptr, &want),
              0);
    ASSERT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_HELD_OUT, &got), 1);
    EXPECT_EQ(got.adjusted, 1);
    want.adjusted = 1;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "survival " << survival;
    EXPECT_EQ(got.status, BOOLSPLIT_EFFECT_OK);
  }
}

// Without signal the search still finds groups that differ "significantly"
// on the data it chose them from; held out, the difference is gone.
TEST(FitEffects, TheHeldOutEffectAllowsForTheSearch) {
  for (const bool survival : {false, true}) {
    Data d = planted(300, 10, survival, 5);
    std::mt19937 rng(17);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> time(1, 200);
    for (int32_t i = 0; i < d.n; ++i) d.y[i] = survival ? time(rng) : noise(rng);
    boolsplit_fit_options o = defaults(survival);
    o.folds = 5;
    const Fit f = run(d, o);
    ASSERT_EQ(summary_of(f).validated, 1);
    boolsplit_effect whole, held;
    ASSERT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_WHOLE_DATA, &whole), 1);
    ASSERT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_HELD_OUT, &held), 1);
    const double none = survival ? 1.0 : 0.0;
    EXPECT_LT(whole.p_value, 1e-3) << "survival " << survival;
    EXPECT_FALSE(whole.lower < none && none < whole.upper) << "survival " << survival;
    EXPECT_LT(held.lower, none) << "survival " << survival;
    EXPECT_GT(held.upper, none) << "survival " << survival;
  }
}

// ---- events at time 0 -----------------------------------------------------------

TEST(FitTimeZero, EventsAtTimeZeroAreCountedApart) {
  Data d = weighted_planted(true, 41);
  int64_t zero_events = 0;
  for (int32_t i = 0; i < d.n; i += 9) {
    d.y[i] = 0.0;
    if (d.event[i] == 1.0) zero_events += d.wt[i];
  }
  d.y[18] = NAN;  // a missing time is not a time of 0
  if (d.event[18] == 1.0) zero_events -= d.wt[18];
  ASSERT_GT(zero_events, 5);
  const Fit f = run(d, defaults(true));
  const boolsplit_fit_summary s = summary_of(f);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.zero_time_events, zero_events);
  boolsplit_groups table;
  ASSERT_EQ(FIT(boolsplit_fit_groups)(f.get(), &table), 1);
  const std::vector<int32_t> groups = row_groups(f, d.n);
  for (int32_t g = 0; g < 2; ++g) {
    int64_t at_zero = 0;
    for (int32_t i = 0; i < d.n; ++i) {
      if (groups[i] == g && d.y[i] == 0.0 && d.event[i] == 1.0) at_zero += d.wt[i];
    }
    EXPECT_GT(at_zero, 0);
    EXPECT_EQ(table.scored_events[g], table.group[g].events - at_zero) << g;
  }
  // the Cox model takes the rows of time 0, as coxph does
  boolsplit_effect e;
  ASSERT_EQ(FIT(boolsplit_fit_effect)(f.get(), BOOLSPLIT_EFFECT_WHOLE_DATA, &e), 1);
  EXPECT_EQ(e.events[0] + e.events[1], table.group[0].events + table.group[1].events);
  // none without events at time 0, none in regression
  Data plain = weighted_planted(true, 41);
  EXPECT_EQ(summary_of(run(plain, defaults(true))).zero_time_events, 0);
  Data regression = weighted_planted(false, 41);
  for (int32_t i = 0; i < regression.n; i += 9) regression.y[i] = 0.0;
  const Fit r = run(regression, defaults(false));
  EXPECT_EQ(summary_of(r).zero_time_events, 0);
  ASSERT_EQ(FIT(boolsplit_fit_groups)(r.get(), &table), 1);
  EXPECT_EQ(table.scored_events[0] + table.scored_events[1], 0);
}

}  // namespace
