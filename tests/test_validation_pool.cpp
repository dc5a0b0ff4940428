// The validation run's searches side by side: every byte the getters give
// equal to the run on one thread (the searches one after another) for any
// thread count, with permutations, folds with repeats, both modes,
// weights, and shared by processes (threads standing in for them); a
// search that runs out of memory; the host's flag set mid-run;
// the progress calls from the calling thread only; the thread count a
// small search takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/validation_run.h"
#include "boolsplit_validation.h"
#include "search/thread_rule.h"
#include "support/host_data.h"

namespace {

using boolsplit::validation::SearchHook;

using Data = boolsplit_test::HostData;

// 0/1 predictors; the response (or the hazard) raised where (x1 AND x2)
// OR x3; weights 0..3 when asked.
Data planted(uint32_t seed, int32_t n, int32_t nv, bool survival, bool weights) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Data d;
  d.n = n;
  d.nv = nv;
  d.survival = survival;
  d.x.resize(static_cast<size_t>(n) * nv);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < nv; ++j) d.x[static_cast<size_t>(j) * n + i] = static_cast<int8_t>(rng() % 2);
    const auto at = [&](int32_t j) { return d.x[static_cast<size_t>(j) * n + i] == 1; };
    const bool truth = (at(0) && at(1)) || at(2);
    if (survival) {
      d.y.push_back(static_cast<float>(-std::log(1.0 - unit(rng)) / (truth ? 2.0 : 1.0)));
      d.event.push_back(unit(rng) < 0.7 ? 1 : 0);
    } else {
      d.y.push_back(static_cast<float>(3.0 + (truth ? 0.8 : 0.0) + unit(rng)));
    }
    if (weights) d.wt.push_back(static_cast<int32_t>(rng() % 4));
  }
  return d;
}

boolsplit_options search_options(const Data& d, int32_t threads) {
  boolsplit_options o;
  boolsplit_options_default(&o);
  o.survival = d.survival ? 1 : 0;
  o.max_terms = 2;
  o.max_sizes[0] = 2;
  o.max_sizes[1] = 2;
  o.threads = threads;
  return o;
}

struct Case {
  const char* name;
  bool survival, weights;
  int32_t copies, permutations, folds, repeats, criterion, statistic;
};

// Every byte a completed run's getters give.
struct Bytes {
  int32_t status = -1;
  std::string message;
  boolsplit_validation_summary summary{};
  std::vector<float> permuted;
  std::vector<int32_t> folds, row_folds, unit_rows;
  std::vector<double> values;  // both criteria, every repeat, fold and size; NaN absent
  boolsplit_summary whole{};
  std::vector<float> whole_sizes;
};

Bytes run(const Data& d, const boolsplit_options& o, const boolsplit_validation_options& v,
          const SearchHook& hook = SearchHook{}) {
  Bytes b;
  boolsplit_validation* h = nullptr;
  const boolsplit_data data = d.view();
  b.status = boolsplit::validation::run_validation(&data, &o, &v, hook, &h);
  EXPECT_NE(h, nullptr);
  b.message = boolsplit_validation_message(h);
  boolsplit_validation_summary_get(h, &b.summary);
  const int32_t count = boolsplit_validation_permuted(h, nullptr, 0);
  b.permuted.resize(static_cast<size_t>(count));
  boolsplit_validation_permuted(h, b.permuted.data(), count);
  if (b.status == 0) {
    b.unit_rows.resize(static_cast<size_t>(b.summary.units));
    boolsplit_validation_unit_rows(h, b.unit_rows.data());
    if (v.folds > 0) {
      b.folds.resize(static_cast<size_t>(b.summary.units));
      boolsplit_validation_folds(h, b.folds.data());
      for (int32_t r = 1; r <= b.summary.cv_repeats; ++r) {
        std::vector<int32_t> rows(static_cast<size_t>(d.n), -1);
        boolsplit_validation_row_folds(h, r, rows.data(), d.n);
        b.row_folds.insert(b.row_folds.end(), rows.begin(), rows.end());
        for (int32_t c : {BOOLSPLIT_CV_SCORE, BOOLSPLIT_CV_GAIN}) {
          for (int32_t f = 1; f <= v.folds; ++f) {
            for (int32_t s = 0; s <= BOOLSPLIT_MAX_MODEL; ++s) {
              double x = std::nan("");
              boolsplit_validation_fold_value(h, c, r, f, s, &x);
              b.values.push_back(x);
            }
          }
        }
      }
    }
  }
  if (const boolsplit_result* whole = boolsplit_validation_search(h)) {
    boolsplit_result_summary(whole, &b.whole);
    for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) {
      float score = std::nanf("");
      boolsplit_result_model(whole, s, nullptr, nullptr, &score);
      b.whole_sizes.push_back(score);
    }
  }
  boolsplit_validation_free(h);
  return b;
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expect_same(const Bytes& a, const Bytes& b, const std::string& what) {
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_EQ(a.message, b.message) << what;
  EXPECT_EQ(std::memcmp(&a.summary, &b.summary, sizeof a.summary), 0) << what;
  EXPECT_TRUE(same(a.permuted, b.permuted)) << what;
  EXPECT_EQ(a.folds, b.folds) << what;
  EXPECT_EQ(a.row_folds, b.row_folds) << what;
  EXPECT_EQ(a.unit_rows, b.unit_rows) << what;
  EXPECT_TRUE(same(a.values, b.values)) << what;
  EXPECT_EQ(std::memcmp(&a.whole, &b.whole, sizeof a.whole), 0) << what;
  EXPECT_TRUE(same(a.whole_sizes, b.whole_sizes)) << what;
}

TEST(ValidationPool, SideBySideGivesTheBytesOfOneSearchAfterAnother) {
  const Case cases[] = {
      {"regression, permutations and folds", false, false, 0, 23, 4, 1, BOOLSPLIT_CV_SCORE, 0},
      {"survival, permutations and folds", true, false, 0, 17, 3, 1, BOOLSPLIT_CV_GAIN, 0},
      {"folds with repeats only", false, false, 0, 0, 3, 3, BOOLSPLIT_CV_GAIN, 0},
      {"permutations only, size statistic", true, false, 0, 31, 0, 1, BOOLSPLIT_CV_SCORE, 1},
      {"weights of their rows", false, true, 0, 11, 3, 2, BOOLSPLIT_CV_SCORE, 2},
      {"weights as copies", true, true, 1, 11, 3, 2, BOOLSPLIT_CV_GAIN, 0},
  };
  for (const Case& c : cases) {
    const Data d = planted(7, 90, 6, c.survival, c.weights);
    boolsplit_validation_options v;
    boolsplit_validation_options_default(&v);
    v.permutations = c.permutations;
    v.folds = c.folds;
    v.cv_repeats = c.repeats;
    v.cv_criterion = c.criterion;
    v.weights_as_copies = c.copies;
    v.statistic = c.statistic;
    v.statistic_size = 2;
    v.seed = 77;
    const Bytes one = run(d, search_options(d, 1), v);
    ASSERT_EQ(one.status, 0) << c.name << ": " << one.message;
    ASSERT_EQ(one.summary.searches, 1 + c.permutations + c.folds * c.repeats) << c.name;
    for (int32_t threads : {2, 3, 8, 0}) {
      expect_same(one, run(d, search_options(d, threads), v),
                  std::string(c.name) + ", threads " + std::to_string(threads));
    }
  }
}

// A hook that fails search `fail` as out of memory, else searches.
struct Failing {
  int32_t fail = -1;
  static int32_t search(void* user, int32_t index, const boolsplit_data* d,
                        const boolsplit_options* o, boolsplit_result** r) {
    if (index == static_cast<Failing*>(user)->fail) {
      *r = nullptr;
      return 6;
    }
    return boolsplit_search(d, o, r);
  }
};

TEST(ValidationPool, OneSearchOutOfMemoryEndsTheRunWithStatus6) {
  const Data d = planted(9, 70, 5, false, false);
  boolsplit_validation_options v;
  boolsplit_validation_options_default(&v);
  v.permutations = 12;
  v.folds = 4;
  v.cv_repeats = 2;
  struct Where {
    int32_t search;
    const char* message;
  };
  // the whole-data search, a permuted search, the last training search
  for (const Where w : {Where{0, "no result"}, Where{5, "a permuted search failed: no result"},
                        Where{20, "the search of fold 4's training data failed: no result"}}) {
    for (int32_t threads : {1, 4}) {
      Failing f;
      f.fail = w.search;
      const Bytes b = run(d, search_options(d, threads), v, SearchHook{&Failing::search, &f});
      const std::string what = "search " + std::to_string(w.search) + ", threads " +
                               std::to_string(threads);
      EXPECT_EQ(b.status, 6) << what;
      EXPECT_EQ(b.summary.status, 6) << what;
      EXPECT_EQ(b.message, w.message) << what;
      EXPECT_TRUE(b.permuted.empty()) << what;
      EXPECT_TRUE(b.whole_sizes.empty()) << what;
    }
  }
}

// A hook that sets the host's cancel flag as search `at` starts, and the
// progress calls of the run with the thread each came from.
struct Host {
  int32_t flag = 0;
  int32_t at = -1;
  std::atomic<int32_t> started_after{0};  // searches started once the flag was set
  std::thread::id caller;
  bool other_thread = false;
  std::vector<int32_t> searches;
  std::vector<double> shares;
  int32_t total = 0;

  static int32_t search(void* user, int32_t index, const boolsplit_data* d,
                        const boolsplit_options* o, boolsplit_result** r) {
    Host* h = static_cast<Host*>(user);
    if (__atomic_load_n(&h->flag, __ATOMIC_RELAXED) != 0) ++h->started_after;
    if (index == h->at) __atomic_store_n(&h->flag, 1, __ATOMIC_RELAXED);
    return boolsplit_search(d, o, r);
  }
  static int32_t progress(void* user, int32_t search, int32_t searches, double share) {
    Host* h = static_cast<Host*>(user);
    if (std::this_thread::get_id() != h->caller) h->other_thread = true;
    h->searches.push_back(search);
    h->shares.push_back(share);
    h->total = searches;
    return 0;
  }
};

TEST(ValidationPool, ProgressComesFromTheCallingThreadInOrder) {
  const Data d = planted(11, 80, 6, true, false);
  for (int32_t threads : {1, 3, 0}) {
    Host host;
    host.caller = std::this_thread::get_id();
    boolsplit_validation_options v;
    boolsplit_validation_options_default(&v);
    v.permutations = 40;
    v.folds = 5;
    v.progress = &Host::progress;
    v.progress_user = &host;
    const Bytes b = run(d, search_options(d, threads), v, SearchHook{&Host::search, &host});
    ASSERT_EQ(b.status, 0) << b.message;
    EXPECT_FALSE(host.other_thread) << threads;
    EXPECT_EQ(host.total, 46);
    EXPECT_EQ(b.summary.planned_searches, 46);
    EXPECT_TRUE(std::is_sorted(host.searches.begin(), host.searches.end())) << threads;
    EXPECT_TRUE(std::is_sorted(host.shares.begin(), host.shares.end())) << threads;
    // a call after each search: every count from 1 to 46
    for (int32_t s = 1; s <= 46; ++s) {
      EXPECT_NE(std::find(host.searches.begin(), host.searches.end(), s), host.searches.end())
          << s;
    }
    EXPECT_EQ(host.searches.back(), 46);
    EXPECT_DOUBLE_EQ(host.shares.back(), 1.0);
  }
}

TEST(ValidationPool, TheFlagSetMidRunStopsItAndCountsTheSearchesFinished) {
  const Data d = planted(13, 80, 6, false, false);
  for (int32_t threads : {1, 4}) {
    Host host;
    host.at = 6;
    boolsplit_options o = search_options(d, threads);
    o.cancel = &host.flag;
    boolsplit_validation_options v;
    boolsplit_validation_options_default(&v);
    v.permutations = 200;
    v.folds = 5;
    const Bytes b = run(d, o, v, SearchHook{&Host::search, &host});
    EXPECT_EQ(b.status, BOOLSPLIT_STATUS_CANCELLED) << threads;
    EXPECT_EQ(b.message, "the run was cancelled");
    // the whole-data search and at most the searches under way finished
    EXPECT_GE(b.summary.searches, 1) << threads;
    EXPECT_LE(b.summary.searches, 6 + threads) << threads;
    EXPECT_EQ(b.summary.planned_searches, 1 + 200 + 5) << threads;
    // no search starts once the flag is seen but those already handed out
    EXPECT_LE(host.started_after.load(), threads) << threads;
    EXPECT_TRUE(b.permuted.empty());
  }
}

// A stop asked in the progress call that reports the k-th search finished
// (the call's answer, or the host's flag set inside it) lets no search
// start after it: at most k + threads - 1 searches finish, however small
// and fast the searches are and however late the calling thread runs.
struct StopAt {
  int32_t k = 0;
  bool by_flag = false;
  int32_t flag = 0;
  static int32_t progress(void* user, int32_t search, int32_t searches, double share) {
    StopAt* s = static_cast<StopAt*>(user);
    if (search != s->k || share != static_cast<double>(search) / searches) return 0;
    if (!s->by_flag) return 1;
    __atomic_store_n(&s->flag, 1, __ATOMIC_RELAXED);
    return 0;
  }
};

TEST(ValidationPool, AStopAskedAtTheKthReportLetsNoLaterSearchStart) {
  const Data d = planted(17, 30, 4, false, false);
  for (int32_t threads : {1, 2, 5}) {
    for (bool by_flag : {false, true}) {
      for (int32_t k : {2, 9, 30}) {
        StopAt stop;
        stop.k = k;
        stop.by_flag = by_flag;
        boolsplit_options o = search_options(d, threads);
        o.cancel = &stop.flag;
        boolsplit_validation_options v;
        boolsplit_validation_options_default(&v);
        v.permutations = 60;
        v.progress = &StopAt::progress;
        v.progress_user = &stop;
        const Bytes b = run(d, o, v);
        const std::string what = "threads " + std::to_string(threads) + ", k " +
                                 std::to_string(k) + (by_flag ? ", the flag" : ", the answer");
        EXPECT_EQ(b.status, BOOLSPLIT_STATUS_CANCELLED) << what;
        EXPECT_GE(b.summary.searches, k) << what;
        EXPECT_LE(b.summary.searches, k + threads - 1) << what;
      }
    }
  }
}

// The processes of a job as threads of this one: rank 0's begin() starts
// the others' runs on the data it is given; each sends its records
// through a mailbox that rank 0's exchange() empties. fail_rank's run
// (not 0) runs out of memory in search fail_search (-1: never).
class ThreadShare : public boolsplit::validation::RunShare {
 public:
  struct Mailbox {
    std::mutex lock;
    std::vector<int32_t> statuses;
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::thread> threads;
    int32_t fail_rank = -1;
    Failing failing;
  };

  ThreadShare(int32_t rank, int32_t size, Mailbox& box) : rank_(rank), size_(size), box_(box) {}

  int32_t rank() const override { return rank_; }
  int32_t size() const override { return size_; }

  std::string begin(const boolsplit_data& d, const boolsplit_options& o,
                    const boolsplit_validation_options& v) override {
    box_.statuses.assign(static_cast<size_t>(size_), -1);
    box_.records.assign(static_cast<size_t>(size_), {});
    for (int32_t r = 1; r < size_; ++r) {
      box_.threads.emplace_back([this, r, d, o, v] {
        ThreadShare mine(r, size_, box_);
        const SearchHook hook = r == box_.fail_rank ? SearchHook{&Failing::search, &box_.failing}
                                                    : SearchHook{};
        boolsplit_validation* h = nullptr;
        const int32_t status = boolsplit::validation::run_validation(&d, &o, &v, hook, &h, &mine);
        boolsplit_validation_free(h);
        if (!mine.exchanged_) mine.exchange(status == 0 ? 6 : status, {}, nullptr, nullptr);
      });
    }
    return "";
  }

  void exchange(int32_t status, const std::vector<uint8_t>& records, std::vector<int32_t>* statuses,
                std::vector<std::vector<uint8_t>>* all) override {
    exchanged_ = true;
    if (rank_ != 0) {
      std::lock_guard<std::mutex> hold(box_.lock);
      box_.statuses[static_cast<size_t>(rank_)] = status;
      box_.records[static_cast<size_t>(rank_)] = records;
      return;
    }
    for (std::thread& t : box_.threads) t.join();
    box_.threads.clear();
    box_.statuses[0] = status;
    box_.records[0] = records;
    if (statuses != nullptr) *statuses = box_.statuses;
    if (all != nullptr) *all = box_.records;
  }

 private:
  int32_t rank_, size_;
  Mailbox& box_;
  bool exchanged_ = false;
};

Bytes shared_run(const Data& d, const boolsplit_options& o, const boolsplit_validation_options& v,
                 int32_t processes, int32_t fail_rank = -1, int32_t fail_search = -1) {
  ThreadShare::Mailbox box;
  box.fail_rank = fail_rank;
  box.failing.fail = fail_search;
  ThreadShare root(0, processes, box);
  Bytes b;
  boolsplit_validation* h = nullptr;
  const boolsplit_data data = d.view();
  b.status = boolsplit::validation::run_validation(&data, &o, &v, SearchHook{}, &h, &root);
  b.message = boolsplit_validation_message(h);
  boolsplit_validation_summary_get(h, &b.summary);
  const int32_t count = boolsplit_validation_permuted(h, nullptr, 0);
  b.permuted.resize(static_cast<size_t>(count));
  boolsplit_validation_permuted(h, b.permuted.data(), count);
  for (int32_t c : {BOOLSPLIT_CV_SCORE, BOOLSPLIT_CV_GAIN}) {
    for (int32_t r = 1; r <= b.summary.cv_repeats; ++r) {
      for (int32_t f = 1; f <= v.folds; ++f) {
        for (int32_t s = 0; s <= BOOLSPLIT_MAX_MODEL; ++s) {
          double x = std::nan("");
          boolsplit_validation_fold_value(h, c, r, f, s, &x);
          b.values.push_back(x);
        }
      }
    }
  }
  boolsplit_validation_free(h);
  return b;
}

TEST(ValidationPool, ARunSharedByProcessesGivesTheBytesOfOneProcess) {
  for (bool survival : {false, true}) {
    const Data d = planted(17, 80, 6, survival, true);
    boolsplit_validation_options v;
    boolsplit_validation_options_default(&v);
    v.permutations = 19;
    v.folds = 3;
    v.cv_repeats = 2;
    v.seed = 5;
    const Bytes one = shared_run(d, search_options(d, 1), v, 1);
    ASSERT_EQ(one.status, 0) << one.message;
    for (int32_t processes : {2, 3, 5}) {
      const std::string what = "processes " + std::to_string(processes);
      const Bytes shared = shared_run(d, search_options(d, 2), v, processes);
      EXPECT_EQ(shared.status, 0) << what << ": " << shared.message;
      EXPECT_EQ(std::memcmp(&one.summary, &shared.summary, sizeof one.summary), 0) << what;
      EXPECT_TRUE(same(one.permuted, shared.permuted)) << what;
      EXPECT_TRUE(same(one.values, shared.values)) << what;
    }
    // a process running out of memory in one of its searches: status 6
    // with that search's message (search K is process (K - 1) % 5's: 7 a
    // permutation of process 1, 20 the first fold of the first repeat, of
    // process 4)
    EXPECT_EQ(shared_run(d, search_options(d, 1), v, 5, 1, 7).message,
              "a permuted search failed: no result");
    const Bytes fold = shared_run(d, search_options(d, 1), v, 5, 4, 20);
    EXPECT_EQ(fold.status, 6);
    EXPECT_EQ(fold.message, "the search of fold 1's training data failed: no result");
  }
}

TEST(ValidationPool, ASmallSearchLeftToTheLibraryTakesFewerThreads) {
  const int32_t sizes[2] = {2, 2};
  // 20 rows over 5 variables: one thread; a million rows over 40: all
  EXPECT_EQ(boolsplit::search_threads(20, 5, 2, sizes, 16), 1);
  EXPECT_EQ(boolsplit::search_threads(1000000, 40, 2, sizes, 16), 16);
  EXPECT_EQ(boolsplit::search_threads(1000000, 40, 2, sizes, 1), 1);
  // the threads grow with the work
  int32_t last = 1;
  for (int32_t n : {1000, 10000, 100000, 1000000}) {
    const int32_t t = boolsplit::search_threads(n, 20, 2, sizes, 16);
    EXPECT_GE(t, last) << n;
    last = t;
  }
}

}  // namespace
