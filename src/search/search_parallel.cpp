// The parallel engine: the fast engine's passes on several threads, with
// every output the reference engine's bit for bit, whatever the number of
// threads and however they are scheduled.
//
// The candidates of each shape are cut, in walk order, into chunks of a
// number of candidates fixed by the data (chunk_candidates); threads take
// the chunks one after another and score them on their own scratch. A
// chunk's result holds what the bookkeeping needs of it: its passes
// counted, its single-variable scores in order, its last failure, and for
// the running best and each per-size best the few passes that can take
// the place whatever the chunk meets when its turn comes (PassChain).
// Results are merged in chunk order by replaying the search's own record
// rules on those passes, so ties and float roundings fall as in one walk.
//
// Inputs:  the frame, per-call arrays and context (options.threads,
//          progress, cancel); the engine work area (the scoring data).
// Work:    one SearchWorker per thread; the chunk results waiting for
//          their turn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "boolsplit_search.h"
#include "search/candidate_pass.h"
#include "search/search_engine.h"
#include "search/search_walk.h"

namespace boolsplit {
namespace {

// Candidates per chunk: about 2^18 words of bitset work (a few to about
// ten milliseconds of one core), at most kMaxChunkCandidates so that small
// searches have chunks enough for every thread; from the number of
// observations only. A candidate makes at most two passes.
constexpr int32_t kMaxChunkCandidates = 256;
constexpr int32_t kMaxChunkPasses = 2 * kMaxChunkCandidates;

int32_t chunk_candidates(int32_t words) {
  const int64_t c = (int64_t{1} << 18) / (int64_t{words} + 4);
  return static_cast<int32_t>(std::clamp<int64_t>(c, 8, kMaxChunkCandidates));
}

// The bytes of a chunk's result or a shape's record, for other processes.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(&out) {}
  Bytes(const uint8_t* data, size_t size) : in_(data), size_(size) {}

  template <class T>
  void put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out_->insert(out_->end(), p, p + sizeof v);
  }
  template <class T>
  void put_all(const T* v, size_t count) {
    put<uint64_t>(count);
    const auto* p = reinterpret_cast<const uint8_t*>(v);
    out_->insert(out_->end(), p, p + count * sizeof(T));
  }
  template <class T>
  T get() {
    T v{};
    if (at_ + sizeof v <= size_) std::memcpy(&v, in_ + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  template <class T>
  void get_all(std::vector<T>& v) {
    const uint64_t count = get<uint64_t>();
    const uint64_t room = at_ <= size_ ? (size_ - at_) / sizeof(T) : 0;
    v.resize(static_cast<size_t>(std::min(count, room)));
    if (!v.empty()) std::memcpy(v.data(), in_ + at_, v.size() * sizeof(T));
    at_ += count * sizeof(T);
  }
  bool complete() const { return at_ == size_; }

 private:
  std::vector<uint8_t>* out_ = nullptr;
  const uint8_t* in_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
};

// A pass as a chunk keeps it: its record fields and both lists.
struct KeptPass {
  double key = 0.0;  // the value the rule compares
  int32_t lit = 0;
  int32_t size = 0;
  double value = 0.0;
  std::vector<int32_t> lists;  // count, sizes, members of the expression, then the transposition

  void keep(double k, const ScoredPass& p) {
    key = k;
    lit = p.lit;
    size = p.size;
    value = p.value;
    lists.clear();
    for (const TermList* l : {p.expr, p.trans}) {
      lists.push_back(l->count);
      lists.insert(lists.end(), l->sizes, l->sizes + std::max(l->count, 0));
      lists.push_back(l->total);
      lists.insert(lists.end(), l->members, l->members + std::max(l->total, 0));
    }
  }

  // Lists that restore() can read: counts and totals within the capacities.
  bool well_formed() const {
    size_t at = 0;
    for (int l = 0; l < 2; ++l) {
      if (at >= lists.size()) return false;
      const int32_t count = lists[at++];
      if (count < 0 || count > kMaxTerms || at + count >= lists.size()) return false;
      at += count;
      const int32_t total = lists[at++];
      if (total < 0 || total > kMaxMembers || at + total > lists.size()) return false;
      at += total;
    }
    return at == lists.size();
  }

  // The lists back into term lists.
  void restore(TermList& expr, TermList& trans) const {
    size_t at = 0;
    for (TermList* l : {&expr, &trans}) {
      l->count = lists[at++];
      for (int32_t t = 0; t < std::max(l->count, 0); ++t) l->sizes[t] = lists[at++];
      l->total = lists[at++];
      for (int32_t m = 0; m < std::max(l->total, 0); ++m) l->members[m] = lists[at++];
    }
  }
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
    if (used_ == kept_.size()) kept_.emplace_back();
    kept_[used_++].keep(key, p);
  }

  void clear() {
    used_ = 0;
    highest_ = -kInfinity;
  }
  // A kept pass as another process sent it.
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
  int32_t status = 0;  // the last failure (3 or 4), 0 for none
  std::vector<float> singles;
  std::vector<int32_t> bins;       // histogram positions, in a result on its way to the root
  std::vector<int32_t> bin_pairs;  // (position, count), in a result the root received
  PassChain running{false};
  std::vector<PassChain> by_size;

  ChunkResult() : by_size(kMaxModel + 1, PassChain(true)) {}

  void clear(int64_t chunk) {
    id = chunk;
    candidates = 0;
    passes = 0;
    status = 0;
    singles.clear();
    bins.clear();
    bin_pairs.clear();
    running.clear();
    for (auto& c : by_size) c.clear();
  }

  // Sorts the histogram positions on the way.
  void write(std::vector<uint8_t>& out) {
    Bytes b(out);
    b.put(id);
    b.put(candidates);
    b.put(passes);
    b.put(status);
    b.put_all(singles.data(), singles.size());
    // the histogram positions as (position, count) pairs
    std::sort(bins.begin(), bins.end());
    bin_pairs.clear();
    for (size_t i = 0; i < bins.size();) {
      size_t j = i;
      while (j < bins.size() && bins[j] == bins[i]) ++j;
      bin_pairs.push_back(bins[i]);
      bin_pairs.push_back(static_cast<int32_t>(j - i));
      i = j;
    }
    b.put_all(bin_pairs.data(), bin_pairs.size());
    for (int32_t c = 0; c <= kMaxModel; ++c) {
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

  // False when the bytes are not a whole result.
  bool read(const std::vector<uint8_t>& in) {
    Bytes b(in.data(), in.size());
    clear(0);
    id = b.get<int64_t>();
    candidates = b.get<int64_t>();
    passes = b.get<int64_t>();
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
};

// One walk of a shape: step 1 through the enumerator, later steps through
// the candidates that hold the derived variable.
struct ShapeWalk {
  bool derived = false;
  int32_t nvars = 0;
  int32_t k = 0;
  const int32_t* shape = nullptr;
  TermSetWalk walk;
  int32_t start = 1;
  int32_t exhausted = 0;
  DerivedTermSets derived_walk;

  void begin(bool later_step, int32_t nv, int32_t terms, const int32_t* sizes) {
    derived = later_step;
    nvars = nv;
    k = terms;
    shape = sizes;
    start = 1;
    exhausted = 0;
    if (derived) derived_walk.begin(nvars, k, shape);
  }
  bool next(int32_t* mem) {
    if (derived) return derived_walk.next(mem);
    next_term_set(walk, nvars, k, shape, mem, start, exhausted, 1);
    return exhausted == 0;
  }
  int32_t total() const { return derived ? derived_walk.total() : walk.ix.offset[k]; }
};

// Per thread: the worker scratch, the chunk being scored and the shape's
// histogram counts.
struct Lane {
  std::unique_ptr<SearchWorker> worker;
  std::vector<uint64_t> groups;
  ShapeWalk walk;
  ChunkResult result;
  std::vector<int64_t> hist;
  std::vector<uint8_t> bytes;  // a result on its way to the root
  int32_t waiting = 0;
};

class ParallelSearch {
 public:
  ParallelSearch(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays)
      : ctx_(ctx), a_(args), pc_(arrays), st_(ctx.state) {}

  ~ParallelSearch() {
    {
      std::lock_guard<std::mutex> hold(pool_mutex_);
      quit_ = true;
    }
    work_ready_.notify_all();
    for (auto& t : pool_) t.join();
  }

  // Scoring data, workers and threads; false when the data cannot be put
  // into bitsets (the caller runs the reference search), and `failed` when
  // memory ran out.
  bool prepare(bool& failed) {
    failed = false;
    const int64_t data_bytes = ScoringData::work_bytes(ctx_.input);
    if (data_bytes == 0 || pc_.engine_work_len < data_bytes) return false;
    if (!ctx_.scoring.prepare(ctx_.input, pc_.engine_work, data_bytes)) return false;
    int32_t threads = ctx_.options.threads;
    if (threads <= 0) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, BOOLSPLIT_MAX_THREADS);
    chunk_ = chunk_candidates(ctx_.scoring.words());
    const ScoringChoice choice{ctx_.options.kernels(),
                               ctx_.options.literal_scoring_every};
    try {
      choice_ = choice;
      for (int32_t t = 0; t < threads; ++t) {
        auto lane = std::make_unique<Lane>();
        lane->groups.assign(PassBatch::group_bytes(ctx_.scoring) / 8 + 1, 0);
        lane->hist.assign(kHistLen, 0);
        lanes_.push_back(std::move(lane));
      }
      ctx_.worker.batch.begin(ctx_.scoring, choice, lanes_[0]->groups.data());
      for (int32_t t = 1; t < threads; ++t) pool_.emplace_back([this, t] { serve(t); });
    } catch (...) {
      failed = true;
      return false;
    }
    last_progress_ = std::chrono::steady_clock::now();
    shape_.cancel = ctx_.options.cancel;
    return true;
  }

  void run() { walk_search(st_, ctx_.used, a_, pc_, *this); }
  // Memory ran out on a thread: the search stopped and has status 6.
  bool out_of_memory() const { return out_of_memory_.load(); }

  // Every candidate of one shape, on every thread (and every process of
  // the group).
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    if (st_.step != planned_step_) plan_step(nvars);
    // what the threads read of the search for every pass, fixed for the shape
    shape_.step = st_.step;
    shape_.working_pen = st_.working_pen;
    shape_.binw = *a_.binw;
    source_.begin(st_.step >= 2, nvars, k, shape);
    source_members_ = 0;
    for (int32_t j = 0; j < k; ++j) source_members_ += std::max(shape[j], 0);
    source_members_ = std::min(source_members_, kMaxMembers);
    source_over_ = false;
    next_chunk_ = 0;
    next_merge_ = 0;
    local_chunk_ = 0;
    if (lanes_.size() > 1) {
      {
        std::lock_guard<std::mutex> hold(pool_mutex_);
        ++generation_;
        busy_ = static_cast<int32_t>(lanes_.size()) - 1;
      }
      work_ready_.notify_all();
    }
    std::thread server;
    if (group_ != nullptr && group_->is_root()) {
      server = std::thread([this] {
        group_->serve_shape([this] { return hand_out(); },
                            [this](const std::vector<uint8_t>& bytes) { take_result(bytes); });
      });
    }
    score_chunks_or_fail(0);
    if (lanes_.size() > 1) {
      std::unique_lock<std::mutex> hold(pool_mutex_);
      while (busy_ > 0) {
        if (work_done_.wait_for(hold, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
          hold.unlock();
          report_progress();
          hold.lock();
        }
      }
    }
    if (server.joinable()) server.join();
    // The histogram counts of the shape, order free.
    for (auto& lane : lanes_) {
      for (int32_t i = 0; i < kHistLen; ++i) {
        if (lane->hist[i] == 0) continue;
        add_to_histogram(i, lane->hist[i]);
        lane->hist[i] = 0;
      }
    }
    if (cancelled()) st_.stopped = true;
    if (group_ != nullptr) share_shape_record();
  }

 private:
  SearchWorker& worker(int32_t t) { return t == 0 ? ctx_.worker : *lanes_[t]->worker; }

  bool cancelled() {
    if (stop_.load(std::memory_order_relaxed)) return true;
    const int32_t* flag = shape_.cancel;
    if (flag != nullptr && __atomic_load_n(flag, __ATOMIC_RELAXED) != 0) stop_.store(true);
    return stop_.load(std::memory_order_relaxed);
  }

  // The pool threads: one shape's chunks per generation. Each makes its
  // own scratch first; a thread that cannot leaves the chunks to the others.
  void serve(int32_t t) {
    Lane& lane = *lanes_[t];
    try {
      lane.worker.reset(new SearchWorker());
      lane.worker->batch.begin(ctx_.scoring, choice_, lane.groups.data());
    } catch (...) {
      lane.worker.reset();
      // In a group the root counts on every thread of every process: a
      // process that cannot take part ends (and with it the whole job).
      if (group_ != nullptr) std::abort();
    }
    int64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(pool_mutex_);
        work_ready_.wait(hold, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
      }
      score_chunks_or_fail(t);
      {
        std::lock_guard<std::mutex> hold(pool_mutex_);
        --busy_;
      }
      work_done_.notify_all();
    }
  }

  // score_chunks; memory that runs out on a thread stops the search (the
  // caller reports status 6) instead of ending the process.
  void score_chunks_or_fail(int32_t t) {
    try {
      score_chunks(t);
    } catch (...) {
      out_of_memory_.store(true);
      stop_.store(true);
    }
  }

  // Takes chunks until the shape is over.
  void score_chunks(int32_t t) {
    Lane& lane = *lanes_[t];
    if (t != 0 && lane.worker == nullptr) return;
    SearchWorker& w = worker(t);
    const bool remote = group_ != nullptr && !group_->is_root();
    for (;;) {
      int32_t count = 0;
      int64_t id = 0;
      {
        std::lock_guard<std::mutex> hold(source_mutex_);
        if (remote) {
          // The root numbers the chunks; this process's walk catches up.
          id = group_->request_chunk();
          if (id < 0) return;
          for (; local_chunk_ < id; ++local_chunk_) skip_chunk();
          ++local_chunk_;
        } else if (source_over_ || cancelled()) {
          return;
        }
        // The chunk starts where the walk stands: its walk and the
        // candidate the walk reads back are copied, then the walk moves on.
        lane.walk = source_;
        std::copy(source_mem_, source_mem_ + source_members_, w.candidate);
        count = skip_chunk();
        if (!remote) {
          if (count == 0) return;
          id = next_chunk_++;
        }
      }
      lane.result.clear(id);
      lane.result.candidates = count;
      score_chunk(lane, w, count);
      if (remote) {
        lane.bytes.clear();
        lane.result.write(lane.bytes);
        group_->send_result(lane.bytes);
        continue;
      }
      merge(lane.result);
      if (t == 0) report_progress();
    }
  }

  // Moves the shared walk over one chunk's candidates (source_mutex_ held);
  // returns their number.
  int32_t skip_chunk() {
    int32_t count = 0;
    while (count < chunk_ && !source_over_ && source_.next(source_mem_)) ++count;
    if (count < chunk_) source_over_ = true;
    return count;
  }

  // Root: the next chunk for another process, or -1.
  int64_t hand_out() {
    std::lock_guard<std::mutex> hold(source_mutex_);
    if (source_over_ || cancelled()) return -1;
    if (skip_chunk() == 0) return -1;
    return next_chunk_++;
  }

  // Root: a result from another process.
  void take_result(const std::vector<uint8_t>& bytes) {
    try {
      auto r = std::make_unique<ChunkResult>();
      if (!r->read(bytes)) {
        stop_.store(true);  // a damaged message: the search cannot be completed
        broken_ = true;
        return;
      }
      merge(*r);
    } catch (...) {
      out_of_memory_.store(true);
      stop_.store(true);
    }
  }

  void add_to_histogram(int32_t at, int64_t count) {
    st_.hist64[at] += count;
    a_.hist[at] = static_cast<int32_t>(std::min<int64_t>(st_.hist64[at], kInt32Max));
  }

  // End of a shape in a group: the root sends what the next shapes read
  // (the running best and its score, the status, whether to stop).
  void share_shape_record() {
    std::vector<uint8_t> bytes;
    if (group_->is_root()) {
      Bytes b(bytes);
      b.put(*a_.best);
      b.put(*a_.ierr);
      b.put<int32_t>(st_.stopped ? 1 : 0);
      b.put(st_.running.lit);
      for (const TermList* l : {&st_.running.expr, &st_.running.trans}) {
        b.put_all(l->sizes, static_cast<size_t>(std::clamp(l->count, 0, kMaxTerms)));
        b.put_all(l->members, static_cast<size_t>(std::clamp(l->total, 0, kMaxMembers)));
      }
    }
    group_->broadcast(bytes);
    if (group_->is_root()) return;
    Bytes b(bytes.data(), bytes.size());
    *a_.best = b.get<float>();
    *a_.ierr = b.get<int32_t>();
    st_.stopped = b.get<int32_t>() != 0;
    st_.running.lit = b.get<int32_t>();
    std::vector<int32_t> sizes, members;
    for (TermList* l : {&st_.running.expr, &st_.running.trans}) {
      b.get_all(sizes);
      b.get_all(members);
      l->count = static_cast<int32_t>(std::min<size_t>(sizes.size(), kMaxTerms));
      l->total = static_cast<int32_t>(std::min<size_t>(members.size(), kMaxMembers));
      std::copy(sizes.begin(), sizes.begin() + l->count, l->sizes);
      std::copy(members.begin(), members.begin() + l->total, l->members);
    }
  }

  void score_chunk(Lane& lane, SearchWorker& w, int32_t count) {
    ShapeWalk& walk = lane.walk;
    lane.waiting = 0;
    for (int32_t c = 0; c < count; ++c) {
      if (!walk.next(w.candidate)) break;
      evaluate(lane, w, walk.k, const_cast<int32_t*>(walk.shape), walk.total());
      if ((c & 63) == 63 && cancelled()) return;
    }
    flush(lane, w);
  }

  void evaluate(Lane& lane, SearchWorker& w, int32_t k, int32_t* shape, int32_t total) {
    for (int32_t i = 0; i < total; ++i) w.shifted[i] = w.candidate[i] + 1;
    if (!transpose_candidate(ctx_, w, Algebra::kDirectFirst, k, shape, total)) {
      lane.result.status = 3;
      return;
    }
    const bool single = (shape_.step == 1 && k == 1);
    for (int32_t lit = single ? 1 : 0; lit <= 1; ++lit) {
      WaitingPass& p = w.waiting[lane.waiting];
      if (!build_pass_lists(ctx_, w, Algebra::kDirectFirst, k, shape, lit, p.expr, p.trans))
        lane.result.status = 4;
      const int32_t size = model_size(p.expr, p.trans);
      if (!scored_size(size)) continue;
      p.lit = lit;
      p.size = size;
      p.single_variable = single;
      w.batch.classify(lane.waiting, p.expr, p.trans, lit);
      if (++lane.waiting == kLanes) flush(lane, w);
    }
  }

  // Scores the waiting passes into the chunk's result, in their order.
  void flush(Lane& lane, SearchWorker& w) {
    if (lane.waiting == 0) return;
    double values[kLanes];
    w.batch.score(lane.waiting, values);
    ChunkResult& r = lane.result;
    for (int32_t j = 0; j < lane.waiting; ++j) {
      const WaitingPass& p = w.waiting[j];
      const ScoredPass pass{p.lit, p.size, values[j], &p.expr, &p.trans, p.single_variable};
      r.passes += 1;
      if (pass.single_variable) {
        r.singles.push_back(static_cast<float>(pass.value));
      } else if (pass.size >= 1 && pass.size <= kMaxModel) {
        const int32_t at = histogram_bin(pass.value, shape_.binw) - 1 + kHistBins * (pass.size - 1);
        if (group_ != nullptr && !group_->is_root()) {
          r.bins.push_back(at);
        } else {
          lane.hist[at] += 1;
        }
      }
      if (pass.size >= 1) r.by_size[pass.size].offer(pass.value, pass);
      r.running.offer(penalised_value(shape_.working_pen, pass), pass);
    }
    lane.waiting = 0;
  }

  // Keeps a finished chunk and merges every chunk whose turn has come.
  void merge(ChunkResult& done) {
    std::lock_guard<std::mutex> hold(merge_mutex_);
    if (done.id != next_merge_) {
      auto kept = std::make_unique<ChunkResult>();
      std::swap(*kept, done);
      waiting_.emplace(kept->id, std::move(kept));
      return;
    }
    apply(done);
    ++next_merge_;
    for (auto it = waiting_.find(next_merge_); it != waiting_.end();
         it = waiting_.find(next_merge_)) {
      apply(*it->second);
      waiting_.erase(it);
      ++next_merge_;
    }
  }

  // One chunk's result, as the walk would have recorded its passes.
  void apply(const ChunkResult& r) {
    if (r.status != 0) *a_.ierr = r.status;
    st_.candidates += r.passes;
    st_.step_candidates[st_.step - 1] += r.passes;
    *a_.ncand = static_cast<int32_t>(std::min<int64_t>(int64_t{*a_.ncand} + r.passes, kInt32Max));
    if (a_.survival) {
      st_.nlogrank = static_cast<int32_t>(std::min<int64_t>(int64_t{st_.nlogrank} + r.passes, kInt32Max));
    }
    for (float v : r.singles) {
      if (st_.nsingle < a_.nv) pc_.single_scores[st_.nsingle++] = v;
    }
    for (size_t i = 0; i + 1 < r.bin_pairs.size(); i += 2) {
      const int32_t at = r.bin_pairs[i];
      if (at >= 0 && at < kHistLen) add_to_histogram(at, r.bin_pairs[i + 1]);
    }
    for (int32_t s = 1; s <= kMaxModel; ++s) {
      const PassChain& chain = r.by_size[s];
      for (size_t i = 0; i < chain.size(); ++i) record_size_best(st_, restored(chain[i]));
    }
    for (size_t i = 0; i < r.running.size(); ++i) record_running_best(st_, a_, restored(r.running[i]));
    done_in_step_ += r.candidates;
  }

  ScoredPass restored(const KeptPass& k) {
    k.restore(merge_expr_, merge_trans_);
    return ScoredPass{k.lit, k.size, k.value, &merge_expr_, &merge_trans_, false};
  }

  // The candidates of the step that begins, for the progress calls.
  void plan_step(int32_t nvars) {
    planned_step_ = st_.step;
    done_in_step_ = 0;
    planned_ = 0;
    if (ctx_.options.progress == nullptr) return;
    int32_t k = 1;
    int32_t shape[kMaxTerms] = {1};
    int32_t limits[kMaxTerms] = {1};
    int32_t sizes[kMaxShape] = {1};
    if (a_.mxterm >= 2) reachable_sizes(a_, nvars, sizes);
    ShapeWalk walk;
    do {
      walk.begin(st_.step >= 2, nvars, k, shape);
      while (walk.next(plan_mem_)) {
        // a long count gives way to a cancellation (the walk then stops at once)
        if ((++planned_ & 0xFFFF) == 0 && cancelled()) return;
      }
    } while (advance_shape(k, a_.mxterm, shape, sizes, limits));
  }

  void report_progress() {
    if (ctx_.options.progress == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress_ < std::chrono::milliseconds(100)) return;
    last_progress_ = now;
    int64_t done = 0;
    {
      std::lock_guard<std::mutex> hold(merge_mutex_);
      done = done_in_step_;
    }
    if (ctx_.options.progress(ctx_.options.progress_user, st_.step, done, planned_) != 0)
      stop_.store(true);
  }

  SearchContext& ctx_;
  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  ProcessGroup* group_ = ctx_.options.group;
  // The search as the threads read it during a shape, on a line of its own.
  struct alignas(64) ShapeView {
    int32_t step = 1;
    float working_pen = 0.0f;
    float binw = 0.0f;
    const int32_t* cancel = nullptr;
  } shape_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  ScoringChoice choice_;
  int32_t chunk_ = 8;

  // the walk of the shape, cut into chunks (source_mutex_)
  std::mutex source_mutex_;
  ShapeWalk source_;
  int32_t source_mem_[kMaxMembers];
  int32_t source_members_ = 0;  // the members of one candidate of the shape
  bool source_over_ = false;
  int64_t next_chunk_ = 0;
  int64_t local_chunk_ = 0;  // chunks the walk has passed (not the root)
  alignas(64) std::atomic<bool> stop_{false};
  bool broken_ = false;
  std::atomic<bool> out_of_memory_{false};

  // chunk results in their order (merge_mutex_)
  alignas(64) std::mutex merge_mutex_;
  int64_t next_merge_ = 0;
  std::map<int64_t, std::unique_ptr<ChunkResult>> waiting_;
  TermList merge_expr_;
  TermList merge_trans_;
  int64_t done_in_step_ = 0;

  // progress (calling thread)
  int32_t planned_step_ = 0;
  int64_t planned_ = 0;
  int32_t plan_mem_[kMaxMembers];
  std::chrono::steady_clock::time_point last_progress_;

  // the pool
  std::mutex pool_mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::vector<std::thread> pool_;
  int64_t generation_ = 0;
  int32_t busy_ = 0;
  bool quit_ = false;
};

}  // namespace

void run_parallel_search(SearchContext& ctx, const SearchArgs& args, PerCallArrays& arrays) {
  std::unique_ptr<ParallelSearch> search(new (std::nothrow) ParallelSearch(ctx, args, arrays));
  bool failed = search == nullptr;
  if (!failed && search->prepare(failed)) {
    search->run();
    if (search->out_of_memory()) *args.ierr = 6;
    return;
  }
  if (failed) {
    *args.ierr = 6;
    return;
  }
  run_reference_search(ctx, args, arrays);
}

SearchEngine parallel_engine() {
  return SearchEngine(run_parallel_search, fast_search_work_bytes);
}

}  // namespace boolsplit
