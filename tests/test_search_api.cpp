// The re-entrant search through the shared library, as a host calls it:
// the outputs of dolum_ bit for bit at every thread count on random data
// of both modes, the best model of every size, statuses and messages for
// refused arguments, cancellation, and searches from several host threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boolsplit_fit.h"
#include "boolsplit_search.h"
#include "boolsplit_validation.h"
#include "support/compact_data.h"
#include "support/random_searches.h"

namespace {

using boolsplit_test::CompactData;
using boolsplit_test::differences;
using boolsplit_test::HostLibrary;
using boolsplit_test::random_search;
using boolsplit_test::Search;

struct Api {
  decltype(&boolsplit_options_default) options_default;
  decltype(&boolsplit_search) search;
  decltype(&boolsplit_result_free) free;
  decltype(&boolsplit_result_summary) summary;
  decltype(&boolsplit_result_histogram) histogram;
  decltype(&boolsplit_result_model) model;
  decltype(&boolsplit_result_message) message;
  decltype(&boolsplit_size_row_get) size_row;
  decltype(&boolsplit_hardware_threads) hardware_threads;

  static const Api& get() {
    static const Api api = [] {
      const HostLibrary& lib = HostLibrary::instance();
      Api a;
      a.options_default = lib.routine<decltype(boolsplit_options_default)>("boolsplit_options_default");
      a.search = lib.routine<decltype(boolsplit_search)>("boolsplit_search");
      a.free = lib.routine<decltype(boolsplit_result_free)>("boolsplit_result_free");
      a.summary = lib.routine<decltype(boolsplit_result_summary)>("boolsplit_result_summary");
      a.histogram = lib.routine<decltype(boolsplit_result_histogram)>("boolsplit_result_histogram");
      a.model = lib.routine<decltype(boolsplit_result_model)>("boolsplit_result_model");
      a.message = lib.routine<decltype(boolsplit_result_message)>("boolsplit_result_message");
      a.size_row = lib.routine<decltype(boolsplit_size_row_get)>("boolsplit_size_row_get");
      a.hardware_threads = lib.routine<decltype(boolsplit_hardware_threads)>("boolsplit_hardware_threads");
      return a;
    }();
    return api;
  }
};

boolsplit_options options_of(const Search& s, int32_t threads) {
  return boolsplit_test::options_of(s, threads, Api::get().options_default);
}

// The search through the new interface, its outputs written into a Search
// as dolum_ writes them.
Search run_api(const Search& in, int32_t threads) {
  const Api& api = Api::get();
  Search out = in;
  out.prepare_outputs();
  CompactData d(in);
  const boolsplit_options o = options_of(in, threads);
  boolsplit_result* r = nullptr;
  const int32_t status = api.search(&d.data, &o, &r);
  EXPECT_NE(r, nullptr);
  boolsplit_summary s;
  EXPECT_EQ(api.summary(r, &s), 1);
  EXPECT_EQ(s.status, status);
  out.ierr = status;
  if (status <= 4) {
    out.ncand = s.candidates32;
    out.best = s.best;
    out.binw = s.bin_width;
    std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN);
    api.histogram(r, counts.data(), out.hist.data());
    int64_t total = 0;
    for (int64_t c : counts) total += c;
    // every pass counted once, the singles of step 1 included
    if (status != 2) {
      EXPECT_GE(total, s.candidates);
    }
  }
  if (status == 0 || status == 1 || status == 3 || status == 4) {
    out.pen = s.penalty;
    if (s.chosen_size > 0) out.ichos = s.chosen_size;
    std::copy(s.hull_size, s.hull_size + s.hull_points, out.hx.begin());
    std::copy(s.hull_score, s.hull_score + s.hull_points, out.hy.begin());
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
    float score = 0.0f;
    EXPECT_EQ(api.model(r, 0, l1.data(), l0.data(), &score), 1);
    out.lst1 = l1;
    out.lst0 = l0;
  }
  api.free(r);
  return out;
}

// Lists compared up to where dolum_ wrote them.
void trim_lists(Search& host, Search& api) {
  for (auto [h, a] : {std::pair{&host.lst1, &api.lst1}, std::pair{&host.lst0, &api.lst0}}) {
    for (size_t i = 0; i < h->size(); ++i) {
      if ((*h)[i] == boolsplit_test::kFillInt) (*a)[i] = boolsplit_test::kFillInt;
    }
  }
}

TEST(SearchApi, EveryThreadCountGivesTheOutputsOfDolum) {
  for (uint32_t c = 0; c < 40; ++c) {
    std::string about;
    Search host = random_search(800000 + c, about);
    if (host.mxterm < 1) continue;
    Search base = host;
    if (std::any_of(base.wt.begin(), base.wt.end(), [](int32_t w) { return w < 0; })) {
      // dolum_ runs a negative weight; the re-entrant search refuses it.
      // The comparison goes on with those weights 0.
      const Api& api = Api::get();
      CompactData d(base);
      const boolsplit_options o = options_of(base, 1);
      boolsplit_result* r = nullptr;
      EXPECT_EQ(api.search(&d.data, &o, &r), 5) << about;
      EXPECT_NE(std::string(api.message(r)).find(") is negative"), std::string::npos)
          << about << ": " << api.message(r);
      api.free(r);
      for (int32_t& w : base.wt) w = std::max(w, 0);
      host = base;
    }
    host.run_host();
    for (int32_t threads : {1, 3, 0}) {
      Search api = run_api(base, threads);
      if (host.ierr <= 4 && host.ierr != 2) trim_lists(host, api);
      if (host.ierr == 2) {
        api.lst1 = host.lst1;
        api.lst0 = host.lst0;
      }
      ASSERT_EQ(differences(host, api), "") << about << " threads " << threads;
    }
  }
}

TEST(SearchApi, TheBestOfEverySizeIsOnTheHullWhereTheHullSaysSo) {
  std::string about;
  Search s = boolsplit_test::random_search(11, about);
  s.pen = -1.0f;
  CompactData d(s);
  const boolsplit_options o = options_of(s, 2);
  const Api& api = Api::get();
  boolsplit_result* r = nullptr;
  const int32_t status = api.search(&d.data, &o, &r);
  ASSERT_LE(status, 1) << about;
  boolsplit_summary sum;
  api.summary(r, &sum);
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  for (int32_t h = 0; h < sum.hull_points; ++h) {
    float score = -1.0f;
    const int32_t size = static_cast<int32_t>(sum.hull_size[h]);
    if (sum.hull_score[h] <= 0.0f) continue;
    ASSERT_EQ(api.model(r, size, l1.data(), l0.data(), &score), 1) << size;
    EXPECT_EQ(score, sum.hull_score[h]);
    // the two lists hold size + 1 terms between them
    auto terms = [](const std::vector<int32_t>& l) {
      return boolsplit_test::terms_of(l).size();
    };
    EXPECT_EQ(terms(l1) + terms(l0), static_cast<size_t>(size) + 1);
  }
  if (sum.chosen_size > 0) {
    std::vector<int32_t> c1(BOOLSPLIT_LIST_LEN), c0(BOOLSPLIT_LIST_LEN);
    api.model(r, 0, c1.data(), c0.data(), nullptr);
    api.model(r, sum.chosen_size, l1.data(), l0.data(), nullptr);
    EXPECT_EQ(boolsplit_test::terms_of(c1), boolsplit_test::terms_of(l1));
  }
  EXPECT_EQ(api.model(r, 21, l1.data(), l0.data(), nullptr), 0);
  EXPECT_EQ(api.model(r, -1, l1.data(), l0.data(), nullptr), 0);
  api.free(r);
}

TEST(SearchApi, TheSizeTableOfAResultIsItsModelOfEverySize) {
  const Api& api = Api::get();
  for (uint32_t c = 0; c < 6; ++c) {
    std::string about;
    Search s = random_search(820000 + c, about);
    if (s.mxterm < 1) continue;
    CompactData d(s);
    const boolsplit_options o = options_of(s, 2);
    boolsplit_result* r = nullptr;
    const int32_t status = api.search(&d.data, &o, &r);
    boolsplit_summary sum;
    api.summary(r, &sum);
    for (int32_t size = 1; size <= BOOLSPLIT_MAX_MODEL; ++size) {
      std::vector<int32_t> m1(BOOLSPLIT_LIST_LEN, -1), m0(BOOLSPLIT_LIST_LEN, -1);
      float score = 0.0f;
      const int32_t found = api.model(r, size, m1.data(), m0.data(), &score);
      boolsplit_size_row row{};
      std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN, -5), l0(BOOLSPLIT_LIST_LEN, -5);
      ASSERT_EQ(api.size_row(r, size, &row, l1.data(), l0.data()), found)
          << about << " status " << status << " size " << size;
      if (found == 0) {
        EXPECT_EQ(l1, std::vector<int32_t>(BOOLSPLIT_LIST_LEN, -5)) << about;
        continue;
      }
      EXPECT_EQ(row.size, size);
      EXPECT_EQ(row.score, score) << about;
      EXPECT_EQ(l1, m1) << about << " size " << size;
      EXPECT_EQ(l0, m0) << about << " size " << size;
      bool on_hull = false;
      for (int32_t h = 0; h < sum.hull_points; ++h) on_hull = on_hull || sum.hull_size[h] == size;
      EXPECT_EQ(row.on_hull, on_hull ? 1 : 0) << about << " size " << size;
      EXPECT_EQ(row.chosen, sum.chosen_size == size ? 1 : 0) << about;
    }
    boolsplit_size_row row{};
    EXPECT_EQ(api.size_row(r, 0, &row, nullptr, nullptr), 0);
    EXPECT_EQ(api.size_row(r, BOOLSPLIT_MAX_MODEL + 1, &row, nullptr, nullptr), 0);
    api.free(r);
  }
}

TEST(SearchApi, RefusedArgumentsGetAStatusAndTheCheckInWords) {
  const Api& api = Api::get();
  Search s;
  s.resize(10, 3);
  CompactData d(s);
  struct Case {
    const char* what;
    boolsplit_options options;
    const boolsplit_data* data;
    const char* message;
  };
  boolsplit_options base = options_of(s, 1);
  base.max_terms = 2;
  base.max_sizes[0] = 3;
  base.max_sizes[1] = 1;
  std::vector<Case> cases;
  {
    boolsplit_options o = base;
    o.max_terms = 11;
    cases.push_back({"eleven terms", o, &d.data, "max_terms must be from 1 to 10, not 11"});
  }
  {
    boolsplit_options o = base;
    o.max_sizes[1] = 5;
    cases.push_back({"increasing sizes", o, &d.data, "must not increase"});
  }
  {
    boolsplit_options o = base;
    o.max_terms = 0;
    cases.push_back({"no terms", o, &d.data, "max_terms must be from 1 to 10, not 0"});
  }
  cases.push_back({"no data", base, nullptr, "no data"});
  boolsplit_data negative = d.data;
  negative.n = -1;
  cases.push_back({"negative n", base, &negative, "must not be negative"});
  boolsplit_data no_x = d.data;
  no_x.x = nullptr;
  cases.push_back({"no predictors", base, &no_x, "no predictors"});
  {
    boolsplit_options o = base;
    o.survival = 1;
    cases.push_back({"no events", o, &d.data, "no event indicators"});
  }
  {
    boolsplit_options o = base;
    o.min_group = -1;
    cases.push_back({"a negative group floor", o, &d.data,
                     "min_group must be 0 (no floor) or more, not -1"});
  }
  {
    boolsplit_options o = base;
    o.min_events = -2;  // refused in regression too, where it is not read
    cases.push_back({"a negative events floor", o, &d.data,
                     "min_events must be 0 (no floor) or more, not -2"});
  }
  // too many predictors for a first term of size 3
  Search wide;
  wide.resize(2, 1700);
  CompactData w(wide);
  cases.push_back({"too many predictors", base, &w.data,
                   "at most 1625 predictors with a first term size of 3"});
  for (const Case& c : cases) {
    boolsplit_result* r = nullptr;
    EXPECT_EQ(api.search(c.data, &c.options, &r), 5) << c.what;
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_NE(std::string(api.message(r)).find(c.message), std::string::npos)
        << c.what << ": " << api.message(r);
    std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN);
    EXPECT_EQ(api.model(r, 0, l1.data(), nullptr, nullptr), 0) << c.what;
    api.free(r);
  }
  EXPECT_EQ(api.search(&d.data, nullptr, nullptr), 5);
  EXPECT_EQ(api.summary(nullptr, nullptr), 0);
  EXPECT_STRNE(api.message(nullptr), "");
  api.free(nullptr);
  EXPECT_GE(api.hardware_threads(), 1);
}

// A value the search must refuse, refused alike by the re-entrant search,
// the validation run and the fit, in one text that names the value given.
TEST(SearchApi, BadValuesAreRefusedInTheWordsOfTheFit) {
  const Api& api = Api::get();
  const HostLibrary& lib = HostLibrary::instance();
  const auto validate = lib.routine<decltype(boolsplit_validate)>("boolsplit_validate");
  const auto validation_free =
      lib.routine<decltype(boolsplit_validation_free)>("boolsplit_validation_free");
  const auto validation_message =
      lib.routine<decltype(boolsplit_validation_message)>("boolsplit_validation_message");
  const auto validation_defaults = lib.routine<decltype(boolsplit_validation_options_default)>(
      "boolsplit_validation_options_default");
  const auto fit_defaults =
      lib.routine<decltype(boolsplit_fit_options_default)>("boolsplit_fit_options_default");
  const auto fit_check =
      lib.routine<decltype(boolsplit_fit_check_options)>("boolsplit_fit_check_options");
  const auto fit_run = lib.routine<decltype(boolsplit_fit_run)>("boolsplit_fit_run");
  const auto fit_free = lib.routine<decltype(boolsplit_fit_free)>("boolsplit_fit_free");
  const auto fit_message = lib.routine<decltype(boolsplit_fit_message)>("boolsplit_fit_message");

  // 10 rows, 3 predictors, with weights 1 (row 7 changed below)
  Search s;
  s.resize(10, 3);
  for (int32_t i = 0; i < 10; ++i) {
    s.y[i] = static_cast<float>(i % 4);
    for (int32_t j = 0; j < 3; ++j) s.x[j * 10 + i] = static_cast<int32_t>((i >> j) & 1);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int32_t max_terms;
    float penalty;
    float balance;
    int32_t weight7;
    const char* message;
  };
  const Case cases[] = {
      {"max_terms the largest int32", INT32_MAX, -1.0f, 0.0f, 1,
       "max_terms must be from 1 to 10, not 2147483647"},
      {"max_terms the smallest int32", INT32_MIN, -1.0f, 0.0f, 1,
       "max_terms must be from 1 to 10, not -2147483648"},
      {"penalty NaN", 2, nan, 0.0f, 1,
       "penalty must be a finite number (a negative penalty: automatic), not nan"},
      {"penalty infinite", 2, inf, 0.0f, 1,
       "penalty must be a finite number (a negative penalty: automatic), not inf"},
      {"balance negative", 2, -1.0f, -0.5f, 1, "balance must be a finite number of 0 or more, not -0.5"},
      {"balance NaN", 2, -1.0f, nan, 1, "balance must be a finite number of 0 or more, not nan"},
      {"a negative weight", 2, -1.0f, 0.0f, -3, "weight -3 in row 7 (from 0) is negative"},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> wt(10, 1);
    wt[7] = c.weight7;
    CompactData d(s);
    d.data.weights = wt.data();
    boolsplit_options o = options_of(s, 1);
    o.max_terms = c.max_terms;
    o.max_sizes[0] = 2;
    o.max_sizes[1] = 1;
    o.penalty = c.penalty;
    o.balance = c.balance;

    boolsplit_result* r = nullptr;
    EXPECT_EQ(api.search(&d.data, &o, &r), 5) << c.what;
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_STREQ(api.message(r), c.message) << c.what;
    api.free(r);

    boolsplit_validation_options vo;
    validation_defaults(&vo);
    vo.permutations = 3;
    boolsplit_validation* v = nullptr;
    EXPECT_EQ(validate(&d.data, &o, &vo, &v), 5) << c.what;
    ASSERT_NE(v, nullptr) << c.what;
    EXPECT_STREQ(validation_message(v), c.message) << c.what;
    validation_free(v);

    // the fit: its check of the options alone, and the run on the data
    boolsplit_fit_options fo;
    fit_defaults(&fo);
    fo.max_terms = c.max_terms;
    fo.penalty = c.penalty;
    fo.balance = c.balance;
    char text[256] = "";
    const bool option_rule = c.weight7 >= 0;
    EXPECT_EQ(fit_check(3, &fo, text, sizeof text), option_rule ? 5 : 0) << c.what;
    if (option_rule) {
      EXPECT_STREQ(text, c.message) << c.what;
    }
    std::vector<double> y(s.y.begin(), s.y.begin() + 10);
    const boolsplit_fit_data fd{10, 3, d.data.x, y.data(), nullptr, wt.data(), nullptr};
    boolsplit_fit* fit = nullptr;
    EXPECT_EQ(fit_run(&fd, &fo, &fit), 5) << c.what;
    ASSERT_NE(fit, nullptr) << c.what;
    EXPECT_STREQ(fit_message(fit), c.message) << c.what;
    fit_free(fit);
  }
}

// A progress callback that stops the search by its answer or by throwing,
// and counts its calls.
struct Stopper {
  bool throws = false;
  int32_t calls = 0;
  static int32_t call(void* user, int32_t, int64_t, int64_t) {
    Stopper* p = static_cast<Stopper*>(user);
    ++p->calls;
    if (p->throws) throw std::runtime_error("the host's callback failed");
    return 1;
  }
};

TEST(SearchApi, ACancelledSearchHasItsOwnStatusAndNoResults) {
  // Seconds of work (first terms of 3 among 60 predictors), so that the
  // progress callback is called (every 100 ms) long before the end.
  Search s;
  s.resize(300, 60);
  std::mt19937 rng(9);
  for (int32_t i = 1; i <= s.n; ++i) {
    for (int32_t j = 1; j <= s.nv; ++j) s.at(i, j) = static_cast<int32_t>(rng() % 2);
    s.y[i - 1] = float(rng() % 100);
  }
  s.mxterm = 2;
  s.mxsize = {3, 1};
  CompactData d(s);
  const int32_t stop = 1;
  struct Case {
    const char* what;
    bool flag;
    bool callback;
    bool throws;
    const char* message;
  };
  const Case cases[] = {
      {"the cancel flag", true, false, false, "the search was cancelled"},
      {"the callback's answer", false, true, false, "the search was cancelled"},
      // an exception must not unwind through the engine (nor pass for a
      // lack of memory): the search stops and says why
      {"a callback that throws", false, true, true,
       "the progress callback threw an exception; callbacks must not throw"},
  };
  const Api& api = Api::get();
  for (const Case& c : cases) {
    boolsplit_options o = options_of(s, 2);
    Stopper stopper;
    stopper.throws = c.throws;
    if (c.flag) o.cancel = &stop;
    if (c.callback) {
      o.progress = &Stopper::call;
      o.progress_user = &stopper;
    }
    boolsplit_result* r = nullptr;
    EXPECT_EQ(api.search(&d.data, &o, &r), BOOLSPLIT_STATUS_CANCELLED) << c.what;
    boolsplit_summary sum;
    api.summary(r, &sum);
    EXPECT_EQ(sum.status, BOOLSPLIT_STATUS_CANCELLED) << c.what;
    EXPECT_EQ(sum.candidates, 0) << c.what;
    EXPECT_EQ(api.model(r, 0, nullptr, nullptr, nullptr), 0) << c.what;
    EXPECT_EQ(std::string(api.message(r)), c.message) << c.what;
    if (c.callback) {
      EXPECT_GE(stopper.calls, 1) << c.what;
    }
    if (c.throws) {
      EXPECT_EQ(stopper.calls, 1) << "no call after the exception";
    }
    api.free(r);
  }
}

TEST(SearchApi, SearchesFromSeveralHostThreadsRunSideBySide) {
  std::vector<Search> inputs, alone(4), together(4);
  for (uint32_t c = 0; c < 4; ++c) {
    std::string about;
    inputs.push_back(random_search(810000 + c, about));
  }
  for (size_t i = 0; i < inputs.size(); ++i) alone[i] = run_api(inputs[i], 2);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < inputs.size(); ++i)
    threads.emplace_back([&, i] { together[i] = run_api(inputs[i], 2); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(differences(alone[i], together[i]), "");
}

}  // namespace
