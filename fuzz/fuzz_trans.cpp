// trans_(n, sizes[n], mem[total], total, nout, sizesout[100],
// memout[10000], totout, status). Checked: status 0, 1, 3 or 10; the
// input (count, sizes, members, total) exactly as passed whatever the
// status; the output count at most 100 and the total at most 10000 and
// equal to the sum of the sizes written (the one case that leaves the
// count unwritten, the choice limit, holds the first choice: total = n);
// with status 0 the output is reduced and true exactly where the input is
// false (checked on every assignment when it has few variables).
#include "fuzz_support.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

constexpr int32_t kUnwritten = -123456789;
constexpr int32_t kSizeRoom = 256;    // sizes a host may hold beyond 100
constexpr int64_t kMemberRoom = 12000;

void check_complement(const ListView& input, const ListView& output) {
  const auto in_terms = terms_of(input);
  const auto out_terms = terms_of(output);
  const auto vars = variables_of({in_terms, out_terms});
  if (vars.size() > 8) return;
  for (uint32_t bits = 0; bits < (1u << vars.size()); ++bits) {
    FUZZ_CHECK(list_true(out_terms, vars, bits, 0) != list_true(in_terms, vars, bits, 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t count = in.integer(-1, 8);
  const int32_t member_hi = in.bounded(1, 40);
  std::vector<int32_t> sizes_v(std::clamp(count, 0, kSizeRoom));
  for (auto& s : sizes_v) s = in.integer(1, 5);
  const int64_t described = positive_sum(sizes_v.data(), static_cast<int64_t>(sizes_v.size()));
  const int32_t total_v =
      in.flag() ? in.integer(-2, 40) : static_cast<int32_t>(std::min<int64_t>(described, kIntMax));
  std::vector<int32_t> mem_v(std::clamp<int64_t>(total_v, 0, kMemberRoom));
  for (auto& m : mem_v) m = in.integer(1, member_hi);

  Guarded<int32_t> sizes(sizes_v), mem(mem_v);
  Scalar<int32_t> n(count), total(total_v);
  Guarded<int32_t> sizesout(BOOLSPLIT_MAX_TERMS, kUnwritten);
  Guarded<int32_t> memout(BOOLSPLIT_MAX_MEMBERS, kUnwritten);
  Scalar<int32_t> nout(kUnwritten), totout(kUnwritten), status(kUnwritten);
  trans_(n.p(), sizes.data(), mem.data(), total.p(), nout.p(), sizesout.data(), memout.data(),
         totout.p(), status.p());
  check_all(sizes, mem, n, total, sizesout, memout, nout, totout, status);

  FUZZ_CHECK(n.get() == count && total.get() == total_v);
  FUZZ_CHECK(sizes.same_as(sizes_v) && mem.same_as(mem_v));
  const int32_t st = status.get();
  FUZZ_CHECK(st == 0 || st == 1 || st == 3 || st == 10);
  const int32_t tot = totout.get();
  FUZZ_CHECK(tot >= 0 && tot <= BOOLSPLIT_MAX_MEMBERS);
  if (nout.get() == kUnwritten) {
    // The choice limit: the first choice only.
    FUZZ_CHECK(st == 1 && tot == count);
    return 0;
  }
  const int32_t c = nout.get();
  FUZZ_CHECK(c >= 0 && c <= BOOLSPLIT_MAX_TERMS);
  int64_t sum = 0;
  for (int32_t t = 0; t < c; ++t) {
    FUZZ_CHECK(sizesout[t] >= 0);
    sum += sizesout[t];
  }
  FUZZ_CHECK(sum == tot);
  if (st == 3) {
    FUZZ_CHECK(count <= 0 && c == 1 && tot == 1 && memout[0] == 0);
  }
  if (st != 0) return 0;
  FUZZ_CHECK(count >= 1);
  const ListView output{c, sizesout.data(), memout.data()};
  FUZZ_CHECK(is_reduced(terms_of(output)));
  if (total_v == described) check_complement(ListView{count, sizes.data(), mem.data()}, output);
  return 0;
}
