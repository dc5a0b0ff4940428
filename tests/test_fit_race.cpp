// The best single-predictor score beside the classic routines: two
// threads work it out on data of different widths while a third scores
// splits with crnch_, which reads the row stride in dims_. The score must
// touch no shared block, so every thread gets the results it gets alone
// (and ThreadSanitizer sees no race: make test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "boolsplit_model.h"
#include "scoring_fixture.h"

namespace {

using boolsplit_test::HostLibrary;

#define LIB(name) (HostLibrary::instance().routine<decltype(name)>(#name))

struct Columns {
  int32_t n, nv;
  std::vector<int32_t> x, wt;
  std::vector<float> y;
};

Columns columns(int32_t n, int32_t nv, uint32_t seed) {
  Columns c{n, nv, std::vector<int32_t>(size_t(n) * nv), std::vector<int32_t>(size_t(n), 1),
            std::vector<float>(size_t(n))};
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) c.x[size_t(j) * n + i] = int32_t(rng() % 3) - 1;
    c.y[i] = float(rng() % 100) / 10.0f + (c.x[i] == 1 ? 3.0f : 0.0f);
  }
  return c;
}

float best_single(Columns& c, float balance) {
  float score = -1.0f;
  EXPECT_EQ(LIB(boolsplit_best_single_score_balanced)(c.x.data(), c.y.data(), c.wt.data(), c.n,
                                                      c.nv, 0, balance, &score),
            0);
  return score;
}

TEST(FitRace, BestSingleScoresBesideCrnch) {
  Columns narrow = columns(300, 5, 1), wide = columns(200, 13, 2);
  const float want_narrow = best_single(narrow, 0.0f);
  const float want_wide = best_single(wide, 1.0f);
  float plain = -1.0f;
  ASSERT_EQ(LIB(boolsplit_best_single_score)(wide.x.data(), wide.y.data(), wide.wt.data(), wide.n,
                                             wide.nv, 0, &plain),
            0);
  ASSERT_GT(want_narrow, 0.0f);
  ASSERT_NE(plain, want_wide);  // the balance weight counts

  // crnch_ on a row form of stride 3 + 10: x1 against its complement
  scoring_test::Data d(3);
  for (int32_t i = 0; i < 40; ++i) d.add({i % 2, (i / 2) % 2, (i / 4) % 2}, float(i % 7), 1);
  scoring_test::set_stride(d.stride());
  scoring_test::TermList e = scoring_test::terms({{1}}), t = scoring_test::terms({{1}});
  auto crnch = [&]() {
    double ewss = 0, ewg = 0, twss = 0, twg = 0, tss = 0;
    double esum[2], tsum[2], essq[2], tssq[2];
    int32_t n = d.n(), lit = 1, spare = 1, iterm = 0, nexp = 0, ntrn = 0, necnt = 0, ntcnt = 0;
    float score = -1.0f;
    HOST_ROUTINE(crnch_)(d.xr.data(), d.y.data(), &n, e.members.data(), &e.count,
                         e.sizes.data(), t.members.data(), &t.count, t.sizes.data(), &lit,
                         d.wt.data(), &spare, &ewss, &ewg, &twss, &twg, &iterm, esum, tsum, essq,
                         tssq, &nexp, &ntrn, &tss, &necnt, &ntcnt, &score);
    return score;
  };
  const float want_crnch = crnch();
  ASSERT_GT(want_crnch, 0.0f);

  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  std::thread scorer([&] {
    while (!done.load()) {
      if (crnch() != want_crnch) wrong += 1;
    }
  });
  std::thread a([&] {
    for (int k = 0; k < 20; ++k) {
      if (best_single(narrow, 0.0f) != want_narrow) wrong += 1;
    }
  });
  std::thread b([&] {
    for (int k = 0; k < 20; ++k) {
      if (best_single(wide, 1.0f) != want_wide) wrong += 1;
    }
  });
  a.join();
  b.join();
  done = true;
  scorer.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(HostLibrary::instance().block<int32_t>("dims_")[0], d.stride());
}

}  // namespace
