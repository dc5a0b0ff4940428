// The front ends' shared rules of boolsplit_model.h that take arrays:
// boolsplit_list_terms, boolsplit_classify_rows, boolsplit_prepare_response,
// boolsplit_group_table and boolsplit_km_median, on data and lists from
// the bytes. Checked: nothing outside the stated extents is read or
// written; the inputs are unchanged; list_terms returns a count within the
// room or a negative code; every group code is one of the five; the group
// table counts every row once; a searchable response has every usable
// value finite, 0 or more, and the factor a power of two; a median lies
// within the range of the times.
#include <cmath>

#include "boolsplit_model.h"
#include "fuzz_support.h"

using namespace fuzz;

namespace {

// A list of up to 6 terms over 1..nv+1 (one beyond nv now and then), or
// raw entries.
std::vector<int32_t> list_from(Reader& in, int32_t nv) {
  std::vector<int32_t> lst;
  if (in.flag()) {
    const int32_t len = in.bounded(0, 20);
    for (int32_t i = 0; i < len; ++i) lst.push_back(in.integer(-1, nv + 1));
    return lst;
  }
  lst.push_back(0);
  const int32_t terms = in.bounded(0, 6);
  for (int32_t t = 0; t < terms; ++t) {
    const int32_t size = in.bounded(0, 4);
    for (int32_t k = 0; k < size; ++k) lst.push_back(in.integer(1, nv + 1));
    lst.push_back(0);
  }
  if (in.flag()) lst.push_back(-1);
  return lst;
}

double response_value(Reader& in) {
  const uint8_t kind = in.byte() % 8;
  const double v = in.real();
  switch (kind) {
    case 0: return NAN;
    case 1: return v * 1e18;
    case 2: return v * 1e-12;
    case 3: return v * 1e300;
    default: return v;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t n = in.bounded(0, 40);
  const int32_t nv = in.bounded(0, 6);
  const int32_t survival = in.flag() ? 1 : 0;

  std::vector<int32_t> x_v(size_t(n) * nv), wt_v(n), ev_v(n);
  std::vector<double> y_v(n);
  for (auto& v : x_v) v = in.integer(-1, 1);
  for (int32_t i = 0; i < n; ++i) {
    y_v[i] = response_value(in);
    wt_v[i] = in.integer(0, 3);
    ev_v[i] = in.integer(0, 1);
  }
  const std::vector<int32_t> lst1_v = list_from(in, nv), lst0_v = list_from(in, nv);

  // Output lists.
  {
    Guarded<int32_t> lst(lst1_v);
    const int32_t max_terms = in.bounded(0, 8), max_members = in.bounded(0, 12);
    Guarded<int32_t> sizes(max_terms, -9), members(max_members, -9);
    const int32_t got = boolsplit_list_terms(lst.data(), int32_t(lst.size()), nv, sizes.data(),
                                             max_terms, members.data(), max_members);
    check_all(lst, sizes, members);
    FUZZ_CHECK(lst.same_as(lst1_v));
    FUZZ_CHECK((got >= 0 && got <= max_terms) || got == BOOLSPLIT_LIST_UNWRITTEN ||
               got == BOOLSPLIT_LIST_MALFORMED || got == BOOLSPLIT_LIST_NO_ROOM);
    if (got >= 0) FUZZ_CHECK(positive_sum(sizes.data(), got) <= max_members);
  }

  // The response as the search receives it.
  Guarded<double> y(y_v);
  Guarded<int32_t> wt(wt_v), ev(ev_v);
  Guarded<float> out(n, 7.0f);
  boolsplit_response info{};
  const int32_t status = boolsplit_prepare_response(n, y.data(), wt.data(), ev.data(), survival,
                                                    out.data(), &info);
  check_all(y, wt, ev, out);
  FUZZ_CHECK(y.same_as(y_v) && wt.same_as(wt_v));
  FUZZ_CHECK(status >= BOOLSPLIT_INPUT_OK && status <= BOOLSPLIT_INPUT_BAD_ARGUMENT);
  if (status == BOOLSPLIT_INPUT_OK) {
    int exponent = 0;
    FUZZ_CHECK(std::frexp(info.factor, &exponent) == 0.5);
    for (int32_t i = 0; i < n; ++i) {
      FUZZ_CHECK(std::isfinite(out[i]));
      if (wt_v[i] > 0 && !std::isnan(y_v[i])) FUZZ_CHECK(out[i] >= 0.0f);
    }
  }

  // Groups and their table.
  Guarded<int32_t> x(x_v), lst1(lst1_v), lst0(lst0_v);
  const int32_t len = int32_t(std::min(lst1.size(), lst0.size()));
  Guarded<int32_t> group(n, 99);
  const bool searched = status == BOOLSPLIT_INPUT_OK;
  const int32_t cls = boolsplit_classify_rows(n, nv, x.data(), searched ? out.data() : nullptr,
                                              wt.data(), lst1.data(), lst0.data(), len,
                                              group.data());
  check_all(x, lst1, lst0, group);
  FUZZ_CHECK(x.same_as(x_v));
  if (cls != 0) {
    for (int32_t g : group) FUZZ_CHECK(g == 99);
    return 0;
  }
  for (int32_t g : group) FUZZ_CHECK(g >= -3 && g <= 1);
  const std::vector<int32_t> group_v = group.snapshot();
  boolsplit_groups table{};
  FUZZ_CHECK(boolsplit_group_table(n, group.data(), y.data(), wt.data(),
                                   survival ? ev.data() : nullptr, in.real(), &table) == 0);
  check_all(group, y, wt, ev);
  FUZZ_CHECK(group.same_as(group_v));
  FUZZ_CHECK(table.group[0].rows + table.group[1].rows + table.missing_predictor +
                 table.zero_weight + table.missing_response ==
             n);

  double median = 0.0;
  if (boolsplit_km_median(n, y.data(), wt.data(), ev.data(), &median) == 1) {
    double lo = INFINITY, hi = -INFINITY;
    for (int32_t i = 0; i < n; ++i) {
      if (wt_v[i] > 0 && !std::isnan(y_v[i])) {
        lo = std::min(lo, y_v[i]);
        hi = std::max(hi, y_v[i]);
      }
    }
    FUZZ_CHECK(!(median < lo) && !(median > hi));
  }
  return 0;
}
