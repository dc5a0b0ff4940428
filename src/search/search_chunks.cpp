// Chunk results and their bytes (see search_chunks.h).
//
// Inputs:  scored passes; the bytes another process sent.
// Outputs: the chains, counts and histogram positions of a chunk; bytes.
// Work:    the result's vectors.
#include "search/search_chunks.h"

#include <algorithm>

namespace boolsplit {

// The + 4 keeps the divisor above zero even for 0 words. At 1020 words the quotient is 262144 /
// 1024 = 256, the upper limit; at 10000 words it is 26; from 32764 words on the lower limit of 8
// holds.
int32_t chunk_candidates(int32_t words) {
  const int64_t c = (int64_t{1} << 18) / (int64_t{words} + 4);
  return static_cast<int32_t>(std::clamp<int64_t>(c, 8, kMaxChunkCandidates));
}

void KeptPass::keep(double k, const ScoredPass& p) {
  key = k;
  lit = p.lit;
  size = p.size;
  value = p.value;
  lists.clear();
  // Both lists go into one vector, so a kept pass no longer depends on the lists p points to.
  // Sizes {2, 1} with members {3, 5, 7} become 2, 2, 1, 3, 3, 5, 7. A negative count or total is
  // stored as it is, with no entries after it.
  for (const TermList* l : {p.expr, p.trans}) {
    lists.push_back(l->count);
    lists.insert(lists.end(), l->sizes, l->sizes + std::max(l->count, 0));
    lists.push_back(l->total);
    lists.insert(lists.end(), l->members, l->members + std::max(l->total, 0));
  }
}

bool KeptPass::well_formed() const {
  size_t at = 0;
  for (int l = 0; l < 2; ++l) {
    if (at >= lists.size()) return false;
    const int32_t count = lists[at++];
    // The test for a negative count comes before the sum, since at is unsigned. Equality fails
    // here because the total must still follow the sizes; the members below may end exactly at the
    // end.
    if (count < 0 || count > kMaxTerms || at + count >= lists.size()) return false;
    at += count;
    const int32_t total = lists[at++];
    if (total < 0 || total > kMaxMembers || at + total > lists.size()) return false;
    at += total;
  }
  return at == lists.size();
}

// Reads in the order keep() wrote and checks no bounds, so lists that came as bytes must pass
// well_formed() first.
void KeptPass::restore(TermList& expr, TermList& trans) const {
  size_t at = 0;
  for (TermList* l : {&expr, &trans}) {
    l->count = lists[at++];
    for (int32_t t = 0; t < std::max(l->count, 0); ++t) l->sizes[t] = lists[at++];
    l->total = lists[at++];
    for (int32_t m = 0; m < std::max(l->total, 0); ++m) l->members[m] = lists[at++];
  }
}

void ChunkResult::clear(int64_t chunk) {
  id = chunk;
  candidates = 0;
  passes = 0;
  floor_passes = 0;
  status = 0;
  singles.clear();
  bins.clear();
  bin_pairs.clear();
  running.clear();
  for (auto& c : by_size) c.clear();
}

void ChunkResult::take(const ScoredPass& pass, float working_pen, float binw, int64_t* hist) {
  passes += 1;
  if (pass.single_variable) {
    singles.push_back(static_cast<float>(pass.value));
  } else if (pass.size >= 1 && pass.size <= kMaxModel) {
    // Each model size has its own block of kHistBins positions: bin 3 of size 2 lands at kHistBins
    // + 2.
    const int32_t at = histogram_bin(pass.value, binw) - 1 + kHistBins * (pass.size - 1);
    if (hist != nullptr) {
      hist[at] += 1;
    } else {
      bins.push_back(at);
    }
  }
  // Scores and histogram positions above are taken whether or not the floors are met; only the
  // chains depend on them.
  if (!pass.meets_floors) return;
  floor_passes += 1;
  if (pass.size >= 1) by_size[pass.size].offer(pass.value, pass);
  // The per-size chains compare the plain value, this one the penalised value.
  running.offer(penalised_value(working_pen, pass), pass);
}

void ChunkResult::write(std::vector<uint8_t>& out) {
  Bytes b(out);
  b.put(id);
  b.put(candidates);
  b.put(passes);
  b.put(floor_passes);
  b.put(status);
  b.put_all(singles.data(), singles.size());
  // the histogram positions as (position, count) pairs
  std::sort(bins.begin(), bins.end());
  bin_pairs.clear();
  // One pair per run of equal positions: bins 7, 2, 7 are sorted to 2, 7, 7 and give (2, 1), (7,
  // 2).
  for (size_t i = 0; i < bins.size();) {
    size_t j = i;
    while (j < bins.size() && bins[j] == bins[i]) ++j;
    bin_pairs.push_back(bins[i]);
    bin_pairs.push_back(static_cast<int32_t>(j - i));
    i = j;
  }
  b.put_all(bin_pairs.data(), bin_pairs.size());
  for (int32_t c = 0; c <= kMaxModel; ++c) {
    // Slot 0 carries the running chain, as no pass is offered to by_size[0]; read() maps it back
    // the same way.
    const PassChain& chain = c == 0 ? running : by_size[c];
    b.put<uint64_t>(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      const KeptPass& k = chain[i];
      b.put(k.key);
      b.put(k.lit);
      b.put(k.size);
      b.put(k.value);
      b.put_all(k.lists.data(), k.lists.size());
    }
  }
}

bool ChunkResult::read(const std::vector<uint8_t>& in) {
  Bytes b(in.data(), in.size());
  // Vectors and chains are reused, so the old contents must go before push_kept() appends.
  clear(0);
  id = b.get<int64_t>();
  candidates = b.get<int64_t>();
  passes = b.get<int64_t>();
  floor_passes = b.get<int64_t>();
  status = b.get<int32_t>();
  b.get_all(singles);
  b.get_all(bin_pairs);
  if (bin_pairs.size() % 2 != 0) return false;
  for (size_t i = 0; i < bin_pairs.size(); i += 2) {
    if (bin_pairs[i + 1] < 0 || bin_pairs[i + 1] > kMaxChunkPasses) return false;
  }
  for (int32_t c = 0; c <= kMaxModel; ++c) {
    PassChain& chain = c == 0 ? running : by_size[c];
    const uint64_t count = b.get<uint64_t>();
    // The count comes from the bytes, so the loop is bounded by their length too. Once the bytes
    // run out, the lists come back empty and well_formed() ends the read.
    for (uint64_t i = 0; i < count && i <= in.size(); ++i) {
      KeptPass& k = chain.push_kept();
      k.key = b.get<double>();
      k.lit = b.get<int32_t>();
      k.size = b.get<int32_t>();
      k.value = b.get<double>();
      b.get_all(k.lists);
      if (!k.well_formed()) return false;
    }
  }
  return b.complete();
}

void write_shape_record(const SearchState& st, const SearchArgs& args, std::vector<uint8_t>& out) {
  Bytes b(out);
  b.put(*args.best);
  b.put(*args.ierr);
  b.put<int32_t>(st.stopped ? 1 : 0);
  b.put(st.running.lit);
  for (const TermList* l : {&st.running.expr, &st.running.trans}) {
    // The clamped count travels as the array's length, from which read_shape_record() sets it
    // again.
    b.put_all(l->sizes, static_cast<size_t>(std::clamp(l->count, 0, kMaxTerms)));
    b.put_all(l->members, static_cast<size_t>(std::clamp(l->total, 0, kMaxMembers)));
  }
}

void read_shape_record(const std::vector<uint8_t>& in, SearchState& st, const SearchArgs& args) {
  Bytes b(in.data(), in.size());
  *args.best = b.get<float>();
  *args.ierr = b.get<int32_t>();
  st.stopped = b.get<int32_t>() != 0;
  st.running.lit = b.get<int32_t>();
  std::vector<int32_t> sizes, members;
  for (TermList* l : {&st.running.expr, &st.running.trans}) {
    b.get_all(sizes);
    b.get_all(members);
    // The limits keep the copies below within the capacities, whatever lengths were sent.
    l->count = static_cast<int32_t>(std::min<size_t>(sizes.size(), kMaxTerms));
    l->total = static_cast<int32_t>(std::min<size_t>(members.size(), kMaxMembers));
    std::copy(sizes.begin(), sizes.begin() + l->count, l->sizes);
    std::copy(members.begin(), members.begin() + l->total, l->members);
  }
}

void write_floors(const Floors& floors, std::vector<uint8_t>& out) {
  Bytes b(out);
  b.put(floors.min_group);
  b.put(floors.min_events);
}

bool read_floors(const std::vector<uint8_t>& in, Floors& floors) {
  Bytes b(in.data(), in.size());
  Floors read;
  read.min_group = b.get<int32_t>();
  read.min_events = b.get<int32_t>();
  // A short read gives zeros, so the values wait in a local until the record proves whole.
  if (!b.complete()) return false;
  floors = read;
  return true;
}

}  // namespace boolsplit
