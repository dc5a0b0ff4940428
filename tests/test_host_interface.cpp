// The library as a host sees it: loaded by path, every routine and shared
// block found by name, nothing else exported, and dolum_'s argument check
// leaving every output as passed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/host_library.h"

namespace {

using boolsplit_test::HostLibrary;

// Routines and data blocks share this list. ExportsExactlyTheInterface compares it for equality,
// so an export added without the boolsplit_ prefix has to be entered here, and one that is removed
// has to be taken out.
const std::set<std::string> kInterface = {
    "dolum_", "idpart_", "same2_", "hull_",  "windup_", "exchng_", "outtoa_",
    "outit_", "ncm_",    "undo_",  "embed_", "parti_",  "reduce_", "trans_",
    "expand_", "dtaloo_", "divi_", "crnch_", "logrnk_", "sort2_",  "dims_",
    "partix_", "wk1_",   "wk2_",   "wk3_",   "wk4_",    "debug_"};

TEST(HostInterface, EveryRoutineAndBlockIsFoundByName) {
  for (const auto& name : kInterface) {
    EXPECT_NO_THROW(HostLibrary::instance().symbol(name.c_str())) << name;
  }
}

// Defined dynamic symbols of the library, read from its symbol table.
std::set<std::string> exported_symbols(const std::string& path) {
  // Empty when nm cannot be started or prints nothing usable; the caller asserts on that, so a
  // missing tool shows as its own failure and not as a list of absent names.
  std::set<std::string> names;
  const std::string cmd = "nm -D --defined-only '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return names;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), p) != nullptr) {
    char type = 0;
    char name[400] = {0};
    unsigned long long addr = 0;
    // A defined symbol prints as address, type letter and name, such as "0000000000001a20 T
    // dolum_"; a line without all three fields is passed over. The width 399 leaves one byte of
    // name for the terminator.
    if (sscanf(line.data(), "%llx %c %399s", &addr, &type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

TEST(HostInterface, ExportsExactlyTheInterface) {
  std::set<std::string> names = exported_symbols(HostLibrary::instance().path());
  ASSERT_FALSE(names.empty()) << "could not read the dynamic symbol table";
  // Sanitizer runtimes may add their own hooks to an instrumented build.
  for (auto it = names.begin(); it != names.end();) {
    // rfind with start position 0 can match only at the front, so it is a prefix test. erase
    // returns the iterator after the removed name, which is why only the other branch advances.
    if (it->rfind("__asan", 0) == 0 || it->rfind("__ubsan", 0) == 0 ||
        it->rfind("__sanitizer", 0) == 0 || it->rfind("__lsan", 0) == 0 ||
        it->rfind("__odr_asan", 0) == 0 || it->rfind("__tsan", 0) == 0 || *it == "_init" ||
        *it == "_fini")
      it = names.erase(it);
    else
      ++it;
  }
  // The classic interface, and beside it the boolsplit_ routines of the
  // other headers.
  std::set<std::string> classic, prefixed;
  for (const std::string& name : names)
    (name.rfind("boolsplit_", 0) == 0 ? prefixed : classic).insert(name);
  EXPECT_EQ(classic, kInterface);
  // Only presence is checked for the prefixed routines, so a further boolsplit_ export passes,
  // whereas the classic set must match in both directions.
  for (const char* routine : {"boolsplit_search", "boolsplit_options_default",
                              "boolsplit_result_free", "boolsplit_result_summary",
                              "boolsplit_result_histogram", "boolsplit_result_model",
                              "boolsplit_result_message", "boolsplit_hardware_threads",
                              // the front ends' shared rules (boolsplit_model.h)
                              "boolsplit_prepare_response", "boolsplit_input_text",
                              "boolsplit_list_terms", "boolsplit_classify_rows",
                              "boolsplit_neither_text", "boolsplit_group_table",
                              "boolsplit_km_median", "boolsplit_km_curve",
                              "boolsplit_status_text",
                              "boolsplit_hull_points", "boolsplit_penalised_score",
                              "boolsplit_split_found",
                              "boolsplit_best_single_score", "boolsplit_penalty_message"})
    EXPECT_EQ(prefixed.count(routine), 1u) << routine;
}

TEST(HostInterface, SharedBlocksHaveTheirLayout) {
  auto* partix = HostLibrary::instance().block<int32_t>("partix_");
  auto* dims = HostLibrary::instance().block<int32_t>("dims_");
  EXPECT_NE(partix, nullptr);
  EXPECT_NE(dims, nullptr);
  EXPECT_EQ(sizeof(boolsplit_partix), 41 * sizeof(int32_t));
}

// Every argument of dolum_ as a host holds it, with recognisable fill
// values in every output so that untouched outputs can be checked.
struct DolumCall {
  int32_t n = 4, nv = 3, nwork = 0;
  std::vector<int32_t> x, wt;
  std::vector<float> y;
  std::vector<int32_t> lst1 = std::vector<int32_t>(BOOLSPLIT_LIST_LEN, -7);
  std::vector<int32_t> lst0 = std::vector<int32_t>(BOOLSPLIT_LIST_LEN, -7);
  std::vector<float> hx = std::vector<float>(20, -7.f), hy = std::vector<float>(20, -7.f);
  int32_t ichos = -7, ierr = -7, ncand = -7, mxterm = 2, isurv = 0;
  float pen = -7.f, best = -7.f, binw = -7.f, texp = 0.f;
  std::vector<int32_t> mxsize = {2, 1};
  std::vector<int32_t> hist = std::vector<int32_t>(BOOLSPLIT_HIST_LEN, -7);

  DolumCall() {
    // The workspace comes to (4 - 1) x (3 + 10) + 3 = 42, and "nwork one short" passes 41. It is
    // computed once, here, so a case that changes n or nv afterwards still passes 42.
    nwork = (n - 1) * (nv + 10) + nv;
    // One column more than the predictors: 16 values, of which the loop fills the first 12 with
    // zeros and ones. The last column is the events' and stays 0.
    x.assign(size_t(n) * (nv + 1), 0);
    for (int i = 0; i < n * nv; ++i) x[i] = (i * 7 + i / 3) % 2;
    y = {1.f, 2.f, 3.f, 4.f};
    wt.assign(n, 1);
  }
  void run() {
    HOST_ROUTINE(dolum_)(x.data(), y.data(), wt.data(), &n, &nv, &nwork, lst1.data(),
                         lst0.data(), hx.data(), hy.data(), &ichos, &pen, &ierr, &ncand, &mxterm,
                         mxsize.data(), &best, hist.data(), &binw, &texp, &isurv);
  }
  // ierr is left out because a refused call does write its status. ASSERT_EQ leaves this function
  // at the first changed element, so an overwritten list gives one message instead of one per
  // element.
  void expect_outputs_untouched() const {
    for (int32_t v : lst1) ASSERT_EQ(v, -7);
    for (int32_t v : lst0) ASSERT_EQ(v, -7);
    for (float v : hx) ASSERT_EQ(v, -7.f);
    for (float v : hy) ASSERT_EQ(v, -7.f);
    for (int32_t v : hist) ASSERT_EQ(v, -7);
    EXPECT_EQ(ichos, -7);
    EXPECT_EQ(ncand, -7);
    EXPECT_EQ(pen, -7.f);
    EXPECT_EQ(best, -7.f);
    EXPECT_EQ(binw, -7.f);
  }
};

struct RejectCase {
  const char* what;
  void (*set)(DolumCall&);
};

TEST(HostInterface, UnsafeArgumentsGiveStatus5AndTouchNothing) {
  const RejectCase cases[] = {
      {"mxterm above 10", [](DolumCall& c) { c.mxterm = 11; c.mxsize.assign(11, 1); }},
      {"mxsize below 1", [](DolumCall& c) { c.mxsize = {1, 0}; }},
      {"mxsize increasing", [](DolumCall& c) { c.mxsize = {1, 2}; }},
      {"nwork one short", [](DolumCall& c) { c.nwork -= 1; }},
      {"nv + 10 beyond 32 bits", [](DolumCall& c) { c.nv = 2147483640; c.n = 0; }},
      // a negative stride would walk the data and the row form backwards
      {"nv -1", [](DolumCall& c) { c.nv = -1; }},
      {"nv -5", [](DolumCall& c) { c.nv = -5; }},
      {"nv -5, survival", [](DolumCall& c) { c.nv = -5; c.isurv = 1; }},
      {"nv at the bottom of the range", [](DolumCall& c) { c.nv = -2147483647 - 1; }},
      {"pairs from 46341 variables", [](DolumCall& c) {
         // Counting size x C(nv + 1, size), as the next case does, 2 x C(46342, 2) = 2147534622
         // passes 2147483647, while 46340 variables would give 2147441940 and fit. With n = 0 the
         // workspace formula stays below the 42 passed, so nwork is not the reason for the
         // refusal.
         c.n = 0; c.nv = 46341; c.mxsize = {2, 2}; }},
      {"largest count below mxsize(1)", [](DolumCall& c) {
         // 30 x C(31, 30) fits; 15 x C(31, 15) does not.
         c.n = 0; c.nv = 30; c.mxsize = {31, 1}; }},
  };
  for (const auto& rc : cases) {
    SCOPED_TRACE(rc.what);
    // A fresh call for each case, so no change carries over to the next. The data buffers keep
    // their size for n = 4 and nv = 3 whatever the case sets, so the refusal has to come before
    // the data is read.
    DolumCall c;
    rc.set(c);
    c.run();
    EXPECT_EQ(c.ierr, 5);
    c.expect_outputs_untouched();
  }
}

}  // namespace
