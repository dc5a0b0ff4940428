// The chunk results of the fast engine on their own: a pass chain replayed
// on any entering value gives the outcome of replaying every pass of the
// chunk (ties, equal roundings, NaN and infinite keys among them); a
// result and a shape record come back from their bytes as they were
// written, and bytes cut short or damaged are refused without a read
// outside them (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "search/search_chunks.h"

namespace {

using boolsplit::ChunkResult;
using boolsplit::KeptPass;
using boolsplit::PassChain;
using boolsplit::ScoredPass;
using boolsplit::TermList;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A list of `count` terms of one member each, members from `first` on.
TermList list_of(int32_t count, int32_t first) {
  TermList l;
  l.count = count;
  l.total = count;
  for (int32_t t = 0; t < count; ++t) {
    l.sizes[t] = 1;
    l.members[t] = first + t;
  }
  return l;
}

// The place after the rule has seen every pass, and the pass (its lit
// holds its index) that took it last, -1 for none.
struct Outcome {
  float place;
  int32_t winner;
};

Outcome replay(float entering, bool strict, const std::vector<double>& keys) {
  Outcome o{entering, -1};
  for (size_t i = 0; i < keys.size(); ++i) {
    const double k = keys[i];
    if (strict ? k > double{o.place} : k >= double{o.place}) {
      o.place = static_cast<float>(k);
      o.winner = static_cast<int32_t>(i);
    }
  }
  return o;
}

Outcome replay(float entering, bool strict, const PassChain& chain) {
  Outcome o{entering, -1};
  for (size_t i = 0; i < chain.size(); ++i) {
    const double k = chain[i].key;
    if (strict ? k > double{o.place} : k >= double{o.place}) {
      o.place = static_cast<float>(k);
      o.winner = chain[i].lit;
    }
  }
  return o;
}

// Keys that meet the rule's edges: exact ties, doubles that round to the
// same float, values on either side of a float, NaN and infinities.
double random_key(std::mt19937& rng) {
  static const double kSpecial[] = {0.0, -0.0, 1.0, 1.0 + 1e-12, 1.0 - 1e-12,
                                    std::nan(""), kInf, -kInf, 0.1f, 0.1};
  switch (rng() % 4) {
    case 0: return kSpecial[rng() % (sizeof kSpecial / sizeof kSpecial[0])];
    case 1: return static_cast<double>(rng() % 5);
    default: return (static_cast<double>(rng() % 2000) - 500.0) / 317.0;
  }
}

TEST(PassChain, ReplayingTheChainGivesTheOutcomeOfEveryPass) {
  std::mt19937 rng(41);
  const TermList expr = list_of(2, 2), trans = list_of(1, 5);
  for (int round = 0; round < 3000; ++round) {
    const bool strict = round % 2 == 1;
    std::vector<double> keys(1 + rng() % 40);
    for (double& k : keys) k = random_key(rng);
    PassChain chain(strict);
    for (size_t i = 0; i < keys.size(); ++i) {
      chain.offer(keys[i], ScoredPass{static_cast<int32_t>(i), 3, keys[i], &expr, &trans, false, true});
    }
    // the entering values: below, at and above the keys' roundings
    std::vector<float> entering = {-std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 3.0f};
    for (double k : keys) {
      const float f = static_cast<float>(k);
      entering.push_back(f);
      entering.push_back(std::nextafter(f, -std::numeric_limits<float>::infinity()));
    }
    for (float b : entering) {
      const Outcome all = replay(b, strict, keys), kept = replay(b, strict, chain);
      ASSERT_EQ(all.winner, kept.winner) << "round " << round << " entering " << b;
      ASSERT_EQ(std::memcmp(&all.place, &kept.place, sizeof(float)), 0) << "round " << round;
    }
    // keys falling: the chain never keeps a pass a later one passes over
    for (size_t i = 1; i < chain.size(); ++i) ASSERT_GT(chain[i - 1].key, chain[i].key);
  }
}

// A result with something in every part: singles, histogram positions,
// kept passes of the running best and of several sizes, and a pass below
// the floors (counted and binned, in no chain).
ChunkResult sample_result() {
  ChunkResult r;
  r.clear(17);
  r.candidates = 40;
  r.status = 4;
  const TermList e1 = list_of(1, 2), t1 = list_of(1, 3), e2 = list_of(3, 4), t2 = list_of(2, 9);
  r.take(ScoredPass{1, 1, 5.0, &e1, &t1, true, true}, 0.5f, 1.0f, nullptr);
  r.take(ScoredPass{0, 1, 7.25, &e1, &t1, false, true}, 0.5f, 1.0f, nullptr);
  r.take(ScoredPass{1, 4, 9.5, &e2, &t2, false, true}, 0.5f, 1.0f, nullptr);
  r.take(ScoredPass{0, 4, 9.5, &e2, &t2, false, true}, 0.5f, 1.0f, nullptr);
  r.take(ScoredPass{0, 2, 3.0, &e1, &t2, false, true}, 0.5f, 1.0f, nullptr);
  r.take(ScoredPass{1, 3, 20.0, &e2, &t1, false, false}, 0.5f, 1.0f, nullptr);
  return r;
}

void expect_same_chain(const PassChain& a, const PassChain& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].key, b[i].key);
    EXPECT_EQ(a[i].lit, b[i].lit);
    EXPECT_EQ(a[i].size, b[i].size);
    EXPECT_EQ(a[i].value, b[i].value);
    EXPECT_EQ(a[i].lists, b[i].lists);
  }
}

TEST(ChunkResultBytes, AResultComesBackAsItWasWritten) {
  ChunkResult sent = sample_result();
  std::vector<uint8_t> bytes;
  sent.write(bytes);
  ChunkResult got;
  ASSERT_TRUE(got.read(bytes));
  EXPECT_EQ(got.id, 17);
  EXPECT_EQ(got.candidates, 40);
  EXPECT_EQ(got.passes, 6);
  EXPECT_EQ(got.floor_passes, 5);
  EXPECT_EQ(got.status, 4);
  EXPECT_EQ(got.singles, std::vector<float>{5.0f});
  // positions 7 (size 1, bin 8), 103 (size 2, bin 4), 220 (size 3, bin
  // 21, the pass below the floors) and 309 twice (size 4, bin 10), as
  // (position, count) pairs in order
  EXPECT_EQ(got.bin_pairs, (std::vector<int32_t>{7, 1, 103, 1, 220, 1, 309, 2}));
  // the highest score of the chunk is below the floors: no chain keeps it
  EXPECT_EQ(got.by_size[3].size(), 0u);
  ASSERT_GT(got.running.size(), 0u);
  EXPECT_EQ(got.running[0].value, 9.5);
  expect_same_chain(got.running, sent.running);
  for (int32_t s = 1; s <= boolsplit::kMaxModel; ++s) {
    SCOPED_TRACE(s);
    expect_same_chain(got.by_size[s], sent.by_size[s]);
  }
  EXPECT_EQ(got.by_size[4].size(), 1u);  // the second of two equal scores never takes a size
}

TEST(ChunkResultBytes, BytesCutShortOrDamagedAreRefused) {
  ChunkResult sent = sample_result();
  std::vector<uint8_t> bytes;
  sent.write(bytes);
  ChunkResult got;
  for (size_t len = 0; len < bytes.size(); ++len) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(len));
    EXPECT_FALSE(got.read(cut)) << "cut to " << len << " of " << bytes.size();
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(got.read(longer));

  struct Damage {
    const char* what;
    size_t at;  // byte offset of a field
    uint64_t value;
  };
  // id, candidates, passes, passes meeting the floors (8 each), status
  // (4), then the singles' count
  const size_t singles_count = 36, singles_end = singles_count + 8 + 4;
  const Damage damages[] = {
      {"a huge count of singles", singles_count, uint64_t{1} << 60},
      {"a count of singles whose bytes wrap around 64 bits", singles_count, uint64_t{1} << 62},
      {"an odd count of histogram numbers", singles_end, 5},
      {"a histogram count above a chunk's passes", singles_end + 8 + 4,
       uint64_t{boolsplit::kMaxChunkPasses + 1}},
      {"a negative histogram count", singles_end + 8 + 4, 0xFFFFFFFFu},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = bytes;
    const size_t width = d.at == singles_end + 8 + 4 ? 4 : 8;
    std::memcpy(bad.data() + d.at, &d.value, width);
    EXPECT_FALSE(got.read(bad)) << d.what;
  }
  // Any byte changed: refused, or read as a whole result of well-formed passes.
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> bad = bytes;
    bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (!got.read(bad)) continue;
    for (int32_t s = 0; s <= boolsplit::kMaxModel; ++s) {
      const PassChain& c = s == 0 ? got.running : got.by_size[s];
      for (size_t k = 0; k < c.size(); ++k) ASSERT_TRUE(c[k].well_formed());
    }
  }
}

TEST(ShapeRecordBytes, TheRunningBestReachesTheOtherProcesses) {
  boolsplit::SearchState root{}, other{};
  float best = 12.5f, other_best = 0.0f;
  int32_t ierr = 3, other_ierr = 0;
  boolsplit::SearchArgs args{}, other_args{};
  args.best = &best;
  args.ierr = &ierr;
  other_args.best = &other_best;
  other_args.ierr = &other_ierr;
  root.stopped = true;
  root.running.lit = 1;
  root.running.expr = list_of(3, 2);
  root.running.trans = list_of(1, 8);
  std::vector<uint8_t> bytes;
  boolsplit::write_shape_record(root, args, bytes);
  boolsplit::read_shape_record(bytes, other, other_args);
  EXPECT_EQ(other_best, 12.5f);
  EXPECT_EQ(other_ierr, 3);
  EXPECT_TRUE(other.stopped);
  EXPECT_EQ(other.running.lit, 1);
  for (auto [a, b] : {std::pair{&root.running.expr, &other.running.expr},
                      std::pair{&root.running.trans, &other.running.trans}}) {
    ASSERT_EQ(a->count, b->count);
    ASSERT_EQ(a->total, b->total);
    for (int32_t t = 0; t < a->count; ++t) EXPECT_EQ(a->sizes[t], b->sizes[t]);
    for (int32_t m = 0; m < a->total; ++m) EXPECT_EQ(a->members[m], b->members[m]);
  }
  // A record cut short reads as far as it goes, within the capacities.
  for (size_t len = 0; len < bytes.size(); ++len) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(len));
    boolsplit::read_shape_record(cut, other, other_args);
    EXPECT_LE(other.running.expr.count, boolsplit::kMaxTerms);
    EXPECT_LE(other.running.trans.total, boolsplit::kMaxMembers);
  }
}

TEST(FloorsRecordBytes, TheFloorsReachTheOtherProcessesWhole) {
  const boolsplit::Floors root{17, 4};
  std::vector<uint8_t> bytes;
  boolsplit::write_floors(root, bytes);
  boolsplit::Floors other{0, 0};
  ASSERT_TRUE(boolsplit::read_floors(bytes, other));
  EXPECT_EQ(other.min_group, 17);
  EXPECT_EQ(other.min_events, 4);
  // a record cut short or too long leaves the floors as they were
  for (size_t len = 0; len <= bytes.size() + 1; ++len) {
    if (len == bytes.size()) continue;
    std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + static_cast<long>(std::min(len, bytes.size())));
    if (len > bytes.size()) bad.push_back(0);
    boolsplit::Floors kept{3, 2};
    EXPECT_FALSE(boolsplit::read_floors(bad, kept)) << len;
    EXPECT_EQ(kept.min_group, 3);
    EXPECT_EQ(kept.min_events, 2);
  }
}

}  // namespace
