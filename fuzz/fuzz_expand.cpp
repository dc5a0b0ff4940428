// expand_(n, sizes[n], mem[...], defcnt[10], defsize[10 x 100],
// defmem[10 x 10000], othcnt, othsize, othmem (never read: poisoned
// entirely), map[M], nout, sizesout[100], memout[10000], totout, status).
// Members index the map, so every member the harness makes (input and
// definitions) is at most M; members below 1 are ordinary variables.
// Checked: status 0, 1 or 10; the inputs as passed; a refused input (more
// than 100 terms) writes no output; otherwise the output count at most 100
// and the total at most 10000, equal to the sum of the sizes; with status
// 0 (the first-member-1 exit aside) the output is reduced and names no
// member that still has a definition to substitute.
#include "fuzz_support.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

constexpr int32_t kUnwritten = -123456789;
constexpr int32_t kSizeRoom = 256;
constexpr int64_t kMemberRoom = 12000;
constexpr int32_t kDefs = BOOLSPLIT_MAX_DEFS;
constexpr int32_t kTerms = BOOLSPLIT_MAX_TERMS;
constexpr int32_t kMembers = BOOLSPLIT_MAX_MEMBERS;

struct Definitions {
  Guarded<int32_t> counts{kDefs, 0};
  Guarded<int32_t> sizes{int64_t{kDefs} * kTerms, 0};
  Guarded<int32_t> members{int64_t{kDefs} * kMembers, 0};
};

// Fills a few columns: their counts, the sizes of their first terms and
// the members those sizes name.
void decode_definitions(Reader& in, Definitions& d, int32_t member_lo, int32_t member_hi) {
  const int32_t columns = in.bounded(0, kDefs);
  for (int32_t k = 0; k < columns; ++k) {
    const int32_t s = in.bounded(1, kDefs);  // column, 1-based
    const int32_t count = in.integer(0, 4);
    d.counts[s - 1] = count;
    const int32_t terms = std::clamp(count, 0, 6);
    int32_t m = 1;
    for (int32_t t = 1; t <= terms; ++t) {
      const int32_t size = in.integer(1, 3);
      d.sizes[(s - 1) + kDefs * (t - 1)] = size;
      for (int32_t i = 0; i < std::clamp(size, 0, 8) && m <= kMembers; ++i, ++m)
        d.members[(s - 1) + int64_t{kDefs} * (m - 1)] = in.bounded(member_lo, member_hi);
    }
  }
}

bool defines_itself(const Definitions& d, int32_t s, int32_t v) {
  return d.counts[s - 1] == 1 && d.sizes[s - 1] == 1 && d.members[s - 1] == v;
}

bool substitutable(const Definitions& d, const Guarded<int32_t>& map, int32_t v) {
  if (v < 1 || v > map.size()) return false;
  const int32_t s = map[v - 1];
  return s >= 1 && s <= kDefs && !defines_itself(d, s, v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const int32_t map_len = in.bounded(1, 24);
  const int32_t member_lo = in.flag() ? -2 : 1;
  Guarded<int32_t> map(map_len, 0);
  for (int32_t derived = in.bounded(0, 4); derived > 0; --derived)
    map[in.bounded(0, map_len - 1)] = in.integer(0, kDefs + 1);

  const int32_t count = in.integer(-1, 6);
  std::vector<int32_t> sizes_v(std::clamp(count, 0, kSizeRoom));
  for (auto& s : sizes_v) s = in.integer(1, 4);
  std::vector<int32_t> mem_v(
      std::min(positive_sum(sizes_v.data(), static_cast<int64_t>(sizes_v.size())), kMemberRoom));
  for (auto& m : mem_v) m = in.bounded(member_lo, map_len);

  // Kept from run to run: the member table is large.
  static Definitions defs;
  static std::vector<int32_t> defmem_before(defs.members.size());
  defs.counts.fill(0);
  defs.sizes.fill(0);
  defs.members.fill(0);
  decode_definitions(in, defs, member_lo, map_len);
  const auto defcnt_before = defs.counts.snapshot();
  const auto defsize_before = defs.sizes.snapshot();
  std::copy(defs.members.begin(), defs.members.end(), defmem_before.begin());
  const auto map_before = map.snapshot();
  // The other definition set is never read: every position is a guard.
  Guarded<int32_t> othcnt(0, 0), othsize(0, 0), othmem(0, 0);

  Guarded<int32_t> sizes(sizes_v), mem(mem_v);
  Scalar<int32_t> n(count);
  Guarded<int32_t> sizesout(kTerms, kUnwritten), memout(kMembers, kUnwritten);
  Scalar<int32_t> nout(kUnwritten), totout(kUnwritten), status(kUnwritten);
  expand_(n.p(), sizes.data(), mem.data(), defs.counts.data(), defs.sizes.data(),
          defs.members.data(), othcnt.data(), othsize.data(), othmem.data(), map.data(),
          nout.p(), sizesout.data(), memout.data(), totout.p(), status.p());
  check_all(map, sizes, mem, n, sizesout, memout, nout, totout, status, othcnt, othsize, othmem,
            defs.counts, defs.sizes, defs.members);

  FUZZ_CHECK(n.get() == count && sizes.same_as(sizes_v) && mem.same_as(mem_v));
  FUZZ_CHECK(map.same_as(map_before) && defs.counts.same_as(defcnt_before) &&
             defs.sizes.same_as(defsize_before) && defs.members.same_as(defmem_before));
  const int32_t st = status.get();
  FUZZ_CHECK(st == 0 || st == 1 || st == 10);
  if (count > kTerms) {
    FUZZ_CHECK(st == 1 && nout.get() == kUnwritten && totout.get() == kUnwritten);
    return 0;
  }
  if (nout.get() == kUnwritten) {
    // Refused before anything was copied: more members than the capacity.
    FUZZ_CHECK(st == 1 && totout.get() == kUnwritten);
    FUZZ_CHECK(positive_sum(sizes_v.data(), count) > kMembers);
    return 0;
  }
  const int32_t c = nout.get();
  FUZZ_CHECK(c >= 0 && c <= kTerms);
  int64_t sum = 0;
  for (int32_t t = 0; t < c; ++t) {
    FUZZ_CHECK(sizesout[t] >= 0);
    sum += sizesout[t];
  }
  FUZZ_CHECK(sum <= kMembers && sum == totout.get());
  if (st != 0) return 0;
  if (c >= 1 && totout.get() >= 1 && memout[0] == 1) return 0;  // the first-member-1 exit
  const ListView output{c, sizesout.data(), memout.data()};
  FUZZ_CHECK(is_reduced(terms_of(output)));
  for (int64_t i = 0; i < sum; ++i) FUZZ_CHECK(!substitutable(defs, map, memout[i]));
  return 0;
}
