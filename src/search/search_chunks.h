// What a chunk of candidates leaves for the search, and the bytes in which
// the process group sends it (and the record of a shape).
//
// The fast engine cuts each shape's candidates, in walk order, into chunks
// (search_parallel.cpp). A chunk's result holds what the bookkeeping needs
// of it: its passes counted (all, and those that met the floors), its
// single-variable scores in order, its last failure, its histogram
// positions, and for the running best and each per-size best the few
// passes that can take the place whatever the chunk meets when its turn
// comes (PassChain). A pass below the floors can take no place, so no
// chain is offered it. Replaying the search's own record rules on those
// passes, chunk after chunk, gives the outcome of one walk.
//
// Inputs:  the scored passes of one chunk (offer); bytes from another
//          process (read).
// Outputs: the chains and counts; the bytes of a result or shape record.
// Work:    the kept passes' list copies (vectors reused from chunk to chunk).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/capacity.h"
#include "search/search_frame.h"
#include "search/search_state.h"

namespace boolsplit {

// Candidates per chunk: about 2^18 words of bitset work (a few to about
// ten milliseconds of one core), at most kMaxChunkCandidates so that small
// searches have chunks enough for every thread; from the number of
// observations only (words of 64 slots). A candidate makes at most two
// passes.
constexpr int32_t kMaxChunkCandidates = 256;
constexpr int32_t kMaxChunkPasses = 2 * kMaxChunkCandidates;
int32_t chunk_candidates(int32_t words);

// Values and arrays as bytes (host order: every process of a group runs
// the same build), read back with every read inside the bytes: a read past
// the end gives zeros (an array: none) and leaves complete() false.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(&out) {}
  Bytes(const uint8_t* data, size_t size) : in_(data), size_(size) {}

  template <class T>
  void put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out_->insert(out_->end(), p, p + sizeof v);
  }
  // The count, then the values.
  template <class T>
  void put_all(const T* v, size_t count) {
    put<uint64_t>(count);
    const auto* p = reinterpret_cast<const uint8_t*>(v);
    out_->insert(out_->end(), p, p + count * sizeof(T));
  }
  template <class T>
  T get() {
    T v{};
    if (sizeof v > size_ - at_) {
      short_ = true;
      at_ = size_;
      return v;
    }
    std::memcpy(&v, in_ + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  // The count, then the values; none when the bytes hold fewer.
  template <class T>
  void get_all(std::vector<T>& v) {
    const uint64_t count = get<uint64_t>();
    if (count > (size_ - at_) / sizeof(T)) {
      short_ = true;
      at_ = size_;
      v.clear();
      return;
    }
    v.resize(static_cast<size_t>(count));
    if (!v.empty()) std::memcpy(v.data(), in_ + at_, v.size() * sizeof(T));
    at_ += v.size() * sizeof(T);
  }
  // Every byte read, and no read past the end.
  bool complete() const { return !short_ && at_ == size_; }

 private:
  std::vector<uint8_t>* out_ = nullptr;
  const uint8_t* in_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;  // at most size_
  bool short_ = false;
};

// A pass as a chunk keeps it: its record fields and both lists.
struct KeptPass {
  double key = 0.0;  // the value the rule compares
  int32_t lit = 0;
  int32_t size = 0;
  double value = 0.0;
  std::vector<int32_t> lists;  // count, sizes, members of the expression, then the transposition

  void keep(double k, const ScoredPass& p);
  // Lists that restore() can read: counts and totals within the capacities.
  bool well_formed() const;
  // The lists back into term lists.
  void restore(TermList& expr, TermList& trans) const;
};

// The passes of a chunk that can take a place held by one float, whatever
// that float is when the chunk's turn comes. The rule: a pass takes the
// place when its key is at least (`strict`: above) the place's value, and
// the place then takes the key rounded to a float. Entering with float b,
// the place before pass p holds max(b, F(p)), F(p) the largest rounded key
// of the chunk's earlier passes; so only passes whose key reaches F(p)
// can ever take it, and of those a pass is passed over for good when a
// later one has a key at least as high. The chain keeps the rest, keys
// falling; replaying the rule on it gives the whole chunk's outcome.
class PassChain {
 public:
  explicit PassChain(bool strict = false) : strict_(strict) {}

  void offer(double key, const ScoredPass& p) {
    const bool reaches = strict_ ? key > highest_ : key >= highest_;
    const double rounded = static_cast<float>(key);
    if (rounded > highest_) highest_ = rounded;
    if (!reaches) return;
    while (used_ > 0 && kept_[used_ - 1].key <= key) --used_;
    push_kept().keep(key, p);
  }

  void clear() {
    used_ = 0;
    highest_ = -kInfinity;
  }
  // A place at the end of the chain (a kept pass as another process sent it).
  KeptPass& push_kept() {
    if (used_ == kept_.size()) kept_.emplace_back();
    return kept_[used_++];
  }
  size_t size() const { return used_; }
  const KeptPass& operator[](size_t i) const { return kept_[i]; }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  bool strict_;
  double highest_ = -kInfinity;
  std::vector<KeptPass> kept_;
  size_t used_ = 0;
};

struct ChunkResult {
  int64_t id = 0;
  int64_t candidates = 0;
  int64_t passes = 0;
  int64_t floor_passes = 0;  // of them, those that met the floors
  int32_t status = 0;  // the last failure (3 or 4), 0 for none
  std::vector<float> singles;
  std::vector<int32_t> bins;       // histogram positions, in a result on its way to the root
  std::vector<int32_t> bin_pairs;  // (position, count), in a result the root received
  PassChain running{false};
  std::vector<PassChain> by_size;

  ChunkResult() : by_size(kMaxModel + 1, PassChain(true)) {}

  void clear(int64_t chunk);
  // A scored pass of the chunk (the running best's key penalised by
  // working_pen; the chains only when it meets the floors). Its histogram
  // position, when it has one, is counted in hist (the thread's counts of
  // the shape) or, for nullptr, kept in bins.
  void take(const ScoredPass& pass, float working_pen, float binw, int64_t* hist);

  // The bytes of the result (the histogram positions sorted on the way,
  // sent as (position, count) pairs).
  void write(std::vector<uint8_t>& out);
  // False when the bytes are not a whole result.
  bool read(const std::vector<uint8_t>& in);
};

// What the shapes after one depend on, sent by the root to every process
// at the end of the shape: best, ierr, whether the search stopped, and the
// running best's literal value and lists.
void write_shape_record(const SearchState& st, const SearchArgs& args, std::vector<uint8_t>& out);
void read_shape_record(const std::vector<uint8_t>& in, SearchState& st, const SearchArgs& args);

// The floors, sent by the root to every process before the first shape.
// read_floors leaves them as they are (and returns false) when the bytes
// are not a whole record.
void write_floors(const Floors& floors, std::vector<uint8_t>& out);
bool read_floors(const std::vector<uint8_t>& in, Floors& floors);

}  // namespace boolsplit
