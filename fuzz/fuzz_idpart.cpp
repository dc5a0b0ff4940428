// idpart_(lita, na, sizea[na], mema, litb, nb, sizeb[nb], memb). Counts
// run past 100 (arrays of up to 110 sizes, no more for larger counts),
// sizes may be negative, and now and then B's members run past the 10000
// positions of the used flags. Checked: nothing outside the arrays
// is touched, the inputs as passed, the result 0 or 1, and for lists
// within the contract (counts up to 100, sizes of at least 0, B within
// 10000 members) 1 exactly when the literal values and counts agree and
// the terms are equal as multisets of multisets.
#include <algorithm>

#include "fuzz_support.h"
#include "scoring_data.h"
#include "term_lists.h"

using namespace fuzz;

namespace {

struct HostList {
  int32_t lit = 0, count = 0;
  std::vector<int32_t> sizes, mem;
};

HostList decode(Reader& in) {
  HostList l;
  l.lit = in.integer(0, 1);
  l.count = std::min(in.integer(-1, 5), 130);
  l.sizes.resize(std::clamp(l.count, 0, 110));
  for (auto& s : l.sizes) s = decode_size(in, 3);
  l.mem.resize(positive_sum(l.sizes.data(), static_cast<int64_t>(l.sizes.size())));
  for (auto& m : l.mem) m = in.integer(1, 4);
  return l;
}

// A copy of `a` with its terms and their members shuffled.
bool in_contract(const HostList& l) {
  return l.count <= 100 &&
         std::all_of(l.sizes.begin(), l.sizes.end(), [](int32_t s) { return s >= 0; });
}

HostList shuffled(Reader& in, const HostList& a) {
  HostList b = a;
  if (a.count < 1 || !in_contract(a)) return b;
  auto terms = terms_of(ListView{a.count, a.sizes.data(), a.mem.data()});
  for (size_t i = terms.size(); i > 1; --i) std::swap(terms[i - 1], terms[in.byte() % i]);
  b.mem.clear();
  for (size_t t = 0; t < terms.size(); ++t) {
    auto& term = terms[t];
    for (size_t i = term.size(); i > 1; --i) std::swap(term[i - 1], term[in.byte() % i]);
    b.sizes[t] = static_cast<int32_t>(term.size());
    b.mem.insert(b.mem.end(), term.begin(), term.end());
  }
  if (in.byte() % 4 == 0 && !b.mem.empty()) b.mem[in.byte() % b.mem.size()] = in.integer(1, 4);
  return b;
}

std::vector<std::vector<int32_t>> canonical(const HostList& l) {
  auto terms = terms_of(ListView{l.count, l.sizes.data(), l.mem.data()});
  for (auto& t : terms) std::sort(t.begin(), t.end());
  std::sort(terms.begin(), terms.end());
  return terms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  DebugBlockWatch debug;
  const uint8_t mode = in.byte() % 64;
  HostList a = decode(in);
  HostList b = mode < 32 ? shuffled(in, a) : decode(in);
  if (mode == 63) {
    // B's second term ends past position 10000, where the used flags end,
    // and so never pairs: A's short first term fails at once (the long
    // terms, whose greedy pairing is quadratic in their length, are never
    // compared). same2_'s harness covers B ranges ending at 10000.
    const int32_t s = in.bounded(1, 3);
    const int32_t big = 10001 - s + in.bounded(0, 2);
    a.lit = b.lit = 0;
    a.count = b.count = 2;
    a.sizes = {s, big};
    b.sizes = {big, s};
    a.mem.assign(int64_t{s} + big, 1);
    b.mem = a.mem;
  }
  if (mode < 32 && in.flag()) b.lit = in.integer(0, 1);

  Guarded<int32_t> sizea(a.sizes), mema(a.mem), sizeb(b.sizes), memb(b.mem);
  Scalar<int32_t> lita(a.lit), na(a.count), litb(b.lit), nb(b.count);
  const int32_t got = idpart_(lita.p(), na.p(), sizea.data(), mema.data(), litb.p(), nb.p(),
                              sizeb.data(), memb.data());
  check_all(sizea, mema, sizeb, memb, lita, na, litb, nb);
  FUZZ_CHECK(sizea.same_as(a.sizes) && mema.same_as(a.mem) && sizeb.same_as(b.sizes) &&
             memb.same_as(b.mem));
  FUZZ_CHECK(got == 0 || got == 1);
  if (a.lit != b.lit || a.count != b.count) {
    FUZZ_CHECK(got == 0);
    return 0;
  }
  if (a.count <= 0) {
    FUZZ_CHECK(got == 1);
    return 0;
  }
  if (a.count > 100) FUZZ_CHECK(got == 0);
  if (in_contract(a) && in_contract(b) && b.mem.size() <= 10000)
    FUZZ_CHECK(got == (canonical(a) == canonical(b) ? 1 : 0));
  return 0;
}
