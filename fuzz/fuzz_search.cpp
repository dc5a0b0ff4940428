// boolsplit_search: the re-entrant search with arguments from the whole of
// their ranges: missing data or options, negative or zero rows and
// predictors, missing arrays, every term count and size limit, values and
// events beyond 0/1, NaN and infinite responses, weights of any sign,
// 1 to 3 threads, a cancel flag set now and then (with 3 or more terms on
// at most 3 predictors, so that a search takes milliseconds).
// Checked: a status 0 to 7 and always a result (freed here); status 5
// exactly when the arguments are refused, with a message; a cancelled
// search (flag set before it) has status 7 and no model; otherwise the
// summary's counts are not negative, the hull has 1 to 20 points of
// increasing sizes, the chosen model's lists are well-formed output lists
// and every size's model is written only where the size has a score.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "boolsplit_search.h"
#include "fuzz_support.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

// A list read back ends with a 0 after its last term's 0; what follows
// may be left from a longer list read before.
void check_list(const std::vector<int32_t>& l, int32_t max_member) {
  check_output_list(l, max_member, 0, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const uint8_t shape = in.byte();
  const int32_t n = in.byte() % 16 == 0 ? in.bounded(-3, 3) : in.bounded(0, 40);
  const int32_t nv = in.byte() % 16 == 0 ? in.bounded(-3, 3) : in.bounded(0, 5);
  const size_t rows = static_cast<size_t>(n > 0 ? n : 0);
  const size_t cells = rows * static_cast<size_t>(nv > 0 ? nv : 0);
  std::vector<int8_t> x(cells), event(rows);
  std::vector<float> y(rows);
  std::vector<int32_t> wt(rows);
  for (auto& v : x) v = static_cast<int8_t>(in.byte() < 0xF0 ? in.byte() % 3 - 1 : in.integer(-128, 127));
  for (auto& v : event) v = static_cast<int8_t>(in.integer(-1, 2));
  for (auto& v : y) v = in.byte() % 4 == 0 ? in.real() : static_cast<float>(in.byte() % 16);
  for (auto& v : wt) v = in.byte() % 8 == 0 ? in.integer(-3, 3) : 1;

  boolsplit_options o;
  boolsplit_options_default(&o);
  o.survival = in.integer(0, 1);
  o.max_terms = in.byte() % 8 == 0 ? in.integer(-2, 12) : in.bounded(1, 3);
  for (int32_t& s : o.max_sizes) s = in.byte() % 8 == 0 ? in.integer(-1, 5) : in.bounded(1, 3);
  o.penalty = in.byte() % 4 == 0 ? in.real() : -1.0f;
  o.balance = in.byte() % 4 == 0 ? in.real() : 0.0f;
  o.threads = in.bounded(1, 3);
  const int32_t cancel = in.byte() % 16 == 0 ? 1 : 0;
  o.cancel = &cancel;

  // A search of 3 to 10 terms walks every term set of its shapes whatever
  // the data (n = 0 included): on more than 3 predictors that takes
  // minutes, so such a search sees the first 3 columns only.
  const int32_t searched_nv = o.max_terms >= 3 && o.max_terms <= 10 ? std::min(nv, 3) : nv;
  boolsplit_data d{n, searched_nv, x.data(), y.data(), event.data(),
                   in.byte() % 8 == 0 ? nullptr : wt.data()};
  const bool no_data = shape % 32 == 1;
  const bool no_options = shape % 32 == 2;
  if (shape % 32 == 3) d.x = nullptr;
  if (shape % 32 == 4) d.y = nullptr;
  if (shape % 32 == 5) d.event = nullptr;

  boolsplit_result* r = nullptr;
  const int32_t status = boolsplit_search(no_data ? nullptr : &d, no_options ? nullptr : &o, &r);
  FUZZ_CHECK(r != nullptr);
  FUZZ_CHECK(status >= 0 && status <= 7);
  const bool refused = no_data || no_options || n < 0 || nv < 0 || o.max_terms < 1 ||
                       o.max_terms > 10 || (n > 0 && d.y == nullptr) ||
                       (n > 0 && nv > 0 && d.x == nullptr) ||
                       (o.survival != 0 && n > 0 && d.event == nullptr);
  // values refused whatever else: a penalty or balance that is not a
  // finite number, a negative balance, a negative weight
  bool bad_value = !std::isfinite(o.penalty) || !std::isfinite(o.balance) || o.balance < 0.0f;
  for (int32_t i = 0; d.weights != nullptr && i < n; ++i) bad_value = bad_value || d.weights[i] < 0;
  if (refused || (!no_data && !no_options && bad_value)) FUZZ_CHECK(status == 5);
  if (status == 5) FUZZ_CHECK(std::strlen(boolsplit_result_message(r)) > 0);
  boolsplit_summary sum;
  FUZZ_CHECK(boolsplit_result_summary(r, &sum) == 1 && sum.status == status);
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  if (status == 7) FUZZ_CHECK(cancel == 1 && boolsplit_result_model(r, 0, l1.data(), l0.data(), nullptr) == 0);
  if (status == 0 || status == 1 || status == 3 || status == 4) {
    FUZZ_CHECK(sum.candidates >= 0 && sum.candidates32 >= 0);
    FUZZ_CHECK(sum.hull_points >= 1 && sum.hull_points <= BOOLSPLIT_MAX_MODEL);
    for (int32_t h = 1; h < sum.hull_points; ++h) FUZZ_CHECK(sum.hull_size[h] > sum.hull_size[h - 1]);
    FUZZ_CHECK(boolsplit_result_model(r, 0, l1.data(), l0.data(), nullptr) == 1);
    check_list(l1, searched_nv + 1);
    check_list(l0, searched_nv + 1);
    for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) {
      float score = -1.0f;
      if (boolsplit_result_model(r, s, l1.data(), l0.data(), &score) == 1) {
        FUZZ_CHECK(score > 0.0f);
        check_list(l1, searched_nv + 1);
        check_list(l0, searched_nv + 1);
      }
    }
  }
  std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN);
  FUZZ_CHECK(boolsplit_result_histogram(r, counts.data(), nullptr) == 1);
  for (int64_t c : counts) FUZZ_CHECK(c >= 0);
  boolsplit_result_free(r);
  return 0;
}
