// Searches side by side in one process: each on its own context (the
// internal entry that publishes no row stride), on threads of their own,
// give the outputs of the same searches run one after the other. Run under
// ThreadSanitizer as well (make test-tsan).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "search/search_engine.h"
#include "support/random_searches.h"

namespace {

using boolsplit_test::differences;
using boolsplit_test::random_search;
using boolsplit_test::Search;

void run_alone(Search& s, const boolsplit::SearchEngine& engine) {
  s.prepare_outputs();
  boolsplit::search_with_engine(engine, boolsplit::SearchOptions{}, nullptr, s.x.data(),
                                s.y.data(), s.wt.data(), &s.n, &s.nv, &s.nwork, s.lst1.data(),
                                s.lst0.data(), s.hx.data(), s.hy.data(), &s.ichos, &s.pen,
                                &s.ierr, &s.ncand, &s.mxterm, s.mxsize.data(), &s.best,
                                s.hist.data(), &s.binw, &s.texp, &s.isurv);
}

// Random searches of both modes, run in pairs on two threads.
TEST(ConcurrentSearches, TwoThreadsGiveTheSequentialOutputs) {
  int survival = 0, regression = 0;
  for (uint32_t seed = 1; survival < 3 || regression < 3; ++seed) {
    ASSERT_LT(seed, 200u) << "the random searches do not cover both modes";
    std::string about_a, about_b;
    Search a = random_search(500000 + 2 * seed, about_a);
    Search b = random_search(500001 + 2 * seed, about_b);
    (a.isurv != 0 ? survival : regression) += 1;
    (b.isurv != 0 ? survival : regression) += 1;
    for (const boolsplit::SearchEngine& engine :
         {boolsplit::single_thread_engine(), boolsplit::SearchEngine(boolsplit::run_reference_search)}) {
      Search seq_a = a, seq_b = b, par_a = a, par_b = b;
      run_alone(seq_a, engine);
      run_alone(seq_b, engine);
      std::thread other([&] { run_alone(par_b, engine); });
      run_alone(par_a, engine);
      other.join();
      EXPECT_EQ(differences(seq_a, par_a), "") << about_a;
      EXPECT_EQ(differences(seq_b, par_b), "") << about_b;
    }
  }
}

}  // namespace
