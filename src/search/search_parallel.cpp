// The fast engine's scheduler: the candidates of each shape on
// options.threads threads (and the processes of options.group), with
// every output the reference engine's bit for bit, whatever the number of
// threads and however they are scheduled.
//
// On one thread of a process alone (dolum_, and any search asked for one
// thread) the candidates go through the pass batcher (pass_batcher.h) on
// the calling thread and every pass is recorded as it is scored; no
// thread is started. Otherwise the candidates of each shape are cut, in
// walk order, into chunks of a number of candidates fixed by the data;
// threads take the chunks one after another, score them on their own
// scratch into chunk results (search_chunks.h), and the results are
// merged in chunk order by replaying the search's own record rules, so
// ties and float roundings fall as in one walk.
//
// Inputs:  the frame, per-call arrays and context (options.threads,
//          progress, cancel, group); the engine work area (the scoring
//          data, then the calling thread's batch bitsets).
// Work:    the context's worker on the calling thread, one SearchWorker
//          per further thread; the chunk results waiting for their turn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "boolsplit_search.h"
#include "search/pass_batcher.h"
#include "search/search_chunks.h"
#include "search/search_control.h"
#include "search/search_engine.h"
#include "search/search_walk.h"
#include "search/thread_rule.h"

namespace boolsplit {
namespace {

// Per thread: the worker scratch (the context's on the calling thread),
// the chunk being scored and the shape's histogram counts.
struct Lane {
  std::unique_ptr<SearchWorker> worker;
  std::vector<uint64_t> groups;  // the batch's group bitsets (further threads)
  ShapeWalk walk;
  ChunkResult result;
  std::vector<int64_t> hist;
  std::vector<uint8_t> bytes;  // a result on its way to the root
  // The bests the filter decides a chunk's passes by: the search's as the
  // chunk starts (they only rise while a shape is merged).
  float size_best[kSizeSlots + 1];
  float running_best = 0.0f;
  RecordBounds bounds;
};

// Scored passes into a chunk's result.
struct ChunkSink {
  ChunkResult& result;
  float working_pen;
  float binw;
  int64_t* hist;  // the thread's histogram counts, nullptr: kept in the result

  void failed(int32_t status) { result.status = status; }
  void take(const ScoredPass& pass) { result.take(pass, working_pen, binw, hist); }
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

  // Scoring data, and for more than one thread or a group the workers and
  // threads; false when the data cannot be put into bitsets (the caller
  // runs the reference search), and `failed` when memory ran out.
  bool prepare(bool& failed) {
    failed = false;
    const int64_t data_bytes = ScoringData::work_bytes(ctx_.input);
    if (data_bytes == 0 || pc_.engine_work_len < data_bytes) return false;
    if (!ctx_.scoring.prepare(ctx_.input, pc_.engine_work, data_bytes)) return false;
    const int64_t at = (data_bytes + 63) / 64 * 64;
    if (pc_.engine_work_len < at + PassBatch::group_bytes(ctx_.scoring)) return false;
    choice_ = ScoringChoice{ctx_.options.kernels(),
                            ctx_.options.literal_scoring_every};
    ctx_.worker.batch.begin(ctx_.scoring, choice_,
                            reinterpret_cast<uint64_t*>(pc_.engine_work + at));
    const int32_t threads =
        engine_threads(ctx_.options.threads, a_.n, a_.nv, a_.mxterm, a_.mxsize);
    chunked_ = threads > 1 || group_ != nullptr;
    if (!chunked_) return true;
    chunk_ = chunk_candidates(ctx_.scoring.words());
    try {
      for (int32_t t = 0; t < threads; ++t) {
        auto lane = std::make_unique<Lane>();
        if (t > 0) lane->groups.assign(PassBatch::group_bytes(ctx_.scoring) / 8 + 1, 0);
        lane->hist.assign(kHistLen, 0);
        lanes_.push_back(std::move(lane));
      }
      for (int32_t t = 1; t < threads; ++t) pool_.emplace_back([this, t] { serve(t); });
    } catch (...) {
      failed = true;
      return false;
    }
    return true;
  }

  void run() {
    walk_search(st_, ctx_.used, a_, pc_, *this);
    st_.filter.add(ctx_.worker.batch.counts());
    for (size_t t = 1; t < lanes_.size(); ++t) {
      if (lanes_[t]->worker != nullptr) st_.filter.add(lanes_[t]->worker->batch.counts());
    }
    if (ctx_.options.filter_counts != nullptr) *ctx_.options.filter_counts = st_.filter;
  }
  // Memory ran out on a thread: the search stopped and has status 6.
  bool out_of_memory() const { return out_of_memory_.load(); }

  // Every candidate of one shape, on every thread (and every process of
  // the group).
  void walk_shape(int32_t nvars, int32_t k, int32_t* shape) {
    if (group_ != nullptr && !floors_shared_) share_floors();
    if (control_.begin_shape(a_, st_.step, nvars)) done_in_step_ = 0;
    if (chunked_) {
      walk_in_chunks(nvars, k, shape);
    } else {
      walk_on_calling_thread(nvars, k, shape);
    }
    if (control_.stop_requested()) st_.stopped = true;
    if (group_ != nullptr) share_shape_record();
  }

 private:
  // One thread: the walk's candidates through the batcher, each pass
  // recorded as it is scored; the stop request and progress every 64
  // candidates (before the first too: a flag set before the search scores
  // nothing).
  void walk_on_calling_thread(int32_t nvars, int32_t k, int32_t* shape) {
    SearchWorker& w = ctx_.worker;
    RecordingSink sink{st_, a_, pc_};
    ShapeWalk& walk = source_;
    walk.begin(st_.step >= 2, nvars, k, shape);
    w.waiting_count = 0;
    // Every pass is recorded before the next batch is scored: the filter
    // reads the bests as they stand.
    const RecordBounds bounds{a_.binw, &st_.working_pen, a_.best, st_.size_score};
    w.batch.set_bounds(filters(st_.step, k) ? &bounds : nullptr);
    clear_expansions(w);
    int64_t done = 0;
    for (;; ++done) {
      if ((done & 63) == 0) {
        if (control_.stop_requested()) break;
        control_.report(st_.step, done_in_step_ + done);
      }
      if (!walk.next(w.candidate)) break;
      batch_candidate(ctx_, w, st_.step, st_.floors, k, shape, walk.total(), sink);
    }
    flush_batch(w, st_.floors, sink);
    w.batch.set_bounds(nullptr);
    done_in_step_ += done;
  }

  // The filter runs on a shape's passes unless they are the single
  // variables of step 1, whose scores the search keeps (and whose bin
  // width is still to come).
  bool filters(int32_t step, int32_t k) const {
    return ctx_.options.order_free_filter && !(step == 1 && k == 1);
  }

  void walk_in_chunks(int32_t nvars, int32_t k, int32_t* shape) {
    // what the threads read of the search for every pass, fixed for the shape
    shape_.step = st_.step;
    shape_.working_pen = st_.working_pen;
    shape_.binw = *a_.binw;
    shape_.floors = st_.floors;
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
                            [this](const std::vector<uint8_t>& bytes) { take_result(bytes); },
                            [this] { fail_search(); });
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
  }

  SearchWorker& worker(int32_t t) { return t == 0 ? ctx_.worker : *lanes_[t]->worker; }

  // The pool threads: one shape's chunks per generation. Each makes its
  // own scratch first; a thread that cannot leaves the chunks to the others
  // (in a group the search ends with status 6 on every process, as for
  // memory that runs out later).
  void serve(int32_t t) {
    Lane& lane = *lanes_[t];
    try {
      lane.worker.reset(new SearchWorker());
      lane.worker->batch.begin(ctx_.scoring, choice_, lane.groups.data());
    } catch (...) {
      lane.worker.reset();
      if (group_ != nullptr) fail_search();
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
      fail_search();
    }
  }

  // The search cannot be completed: status 6, and the stop. In a group
  // the root hears of it first, so that a partial chunk stopped here is
  // never sent as a result.
  void fail_search() {
    out_of_memory_.store(true);
    if (group_ != nullptr && !group_->is_root()) group_->fail();
    control_.request_stop();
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
        } else if (source_over_ || control_.stop_requested()) {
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
      score_chunk(lane, w, count, remote);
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

  void score_chunk(Lane& lane, SearchWorker& w, int32_t count, bool remote) {
    ShapeWalk& walk = lane.walk;
    ChunkSink sink{lane.result, shape_.working_pen, shape_.binw,
                   remote ? nullptr : lane.hist.data()};
    w.waiting_count = 0;
    // The chunk is merged after every chunk merged so far, so the bests as
    // they stand now are at most those its passes meet when merged (on
    // another process of a group: the shape's running best, no size bests).
    {
      std::lock_guard<std::mutex> hold(merge_mutex_);
      std::copy(st_.size_score, st_.size_score + kSizeSlots + 1, lane.size_best);
      lane.running_best = *a_.best;
    }
    lane.bounds = RecordBounds{&shape_.binw, &shape_.working_pen, &lane.running_best,
                               lane.size_best};
    w.batch.set_bounds(filters(shape_.step, walk.k) ? &lane.bounds : nullptr);
    clear_expansions(w);
    bool stopped = false;
    for (int32_t c = 0; c < count && !stopped; ++c) {
      if (!walk.next(w.candidate)) break;
      batch_candidate(ctx_, w, shape_.step, shape_.floors, walk.k,
                      const_cast<int32_t*>(walk.shape), walk.total(), sink);
      stopped = (c & 63) == 63 && control_.stop_requested();
    }
    if (!stopped) flush_batch(w, shape_.floors, sink);
    w.batch.set_bounds(nullptr);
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
    if (source_over_ || control_.stop_requested()) return -1;
    if (skip_chunk() == 0) return -1;
    return next_chunk_++;
  }

  // Root: a result from another process.
  void take_result(const std::vector<uint8_t>& bytes) {
    try {
      auto r = std::make_unique<ChunkResult>();
      if (!r->read(bytes)) {
        control_.request_stop();  // a damaged message: the search cannot be completed
        return;
      }
      merge(*r);
    } catch (...) {
      fail_search();
    }
  }

  void add_to_histogram(int32_t at, int64_t count) {
    st_.hist64[at] += count;
    a_.hist[at] = static_cast<int32_t>(std::min<int64_t>(st_.hist64[at], kInt32Max));
  }

  // Before the first shape in a group: every process scores under the
  // root's floors, whatever its own options hold.
  void share_floors() {
    std::vector<uint8_t> bytes;
    if (group_->is_root()) write_floors(st_.floors, bytes);
    group_->broadcast(bytes);
    if (!group_->is_root()) read_floors(bytes, st_.floors);
    floors_shared_ = true;
  }

  // End of a shape in a group: the root sends what the next shapes read.
  void share_shape_record() {
    std::vector<uint8_t> bytes;
    if (group_->is_root()) write_shape_record(st_, a_, bytes);
    group_->broadcast(bytes);
    if (group_->is_root()) return;
    if (bytes.empty()) {
      st_.stopped = true;  // the root has ended the search
    } else {
      read_shape_record(bytes, st_, a_);
    }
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
    st_.floor_passes += r.floor_passes;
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
    // a chain keeps only passes that met the floors
    return ScoredPass{k.lit, k.size, k.value, &merge_expr_, &merge_trans_, false, true};
  }

  // A progress call with the candidates merged so far (calling thread).
  void report_progress() {
    if (!control_.reports_progress()) return;
    int64_t done = 0;
    {
      std::lock_guard<std::mutex> hold(merge_mutex_);
      done = done_in_step_;
    }
    control_.report(st_.step, done);
  }

  SearchContext& ctx_;
  const SearchArgs& a_;
  PerCallArrays& pc_;
  SearchState& st_;
  ProcessGroup* group_ = ctx_.options.group;
  SearchControl control_{ctx_.options};
  bool chunked_ = false;  // more than one thread, or a group
  bool floors_shared_ = false;
  // The search as the threads read it during a shape, on a line of its own.
  struct alignas(64) ShapeView {
    int32_t step = 1;
    float working_pen = 0.0f;
    float binw = 0.0f;
    Floors floors;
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
  alignas(64) std::atomic<bool> out_of_memory_{false};

  // chunk results in their order (merge_mutex_)
  alignas(64) std::mutex merge_mutex_;
  int64_t next_merge_ = 0;
  std::map<int64_t, std::unique_ptr<ChunkResult>> waiting_;
  TermList merge_expr_;
  TermList merge_trans_;
  int64_t done_in_step_ = 0;  // candidates of the step merged (or walked, on one thread)

  // the pool
  std::mutex pool_mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::vector<std::thread> pool_;
  int64_t generation_ = 0;
  int32_t busy_ = 0;
  bool quit_ = false;
};

ScoringInput sizing_input(const SearchArgs& args) {
  ScoringInput in;
  in.n = args.n;
  in.nv = args.nv;
  in.survival = args.survival;
  const int64_t stride = std::max<int64_t>(int64_t{args.nv} + kRowPad, 0);
  in.rowform_len = std::max<int64_t>(args.nwork, int64_t{std::max(args.n, 0)} * stride);
  return in;
}

}  // namespace

int32_t engine_threads(int32_t requested) {
  int32_t threads = requested;
  if (threads <= 0) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, BOOLSPLIT_MAX_THREADS);
}

int32_t engine_threads(int32_t requested, int32_t n, int32_t nv, int32_t mxterm,
                       const int32_t* mxsize) {
  const int32_t most = engine_threads(requested);
  if (requested > 0) return most;
  // one per core, fewer for a small search (thread_rule.h)
  return search_threads(n, nv, mxterm, mxsize, most);
}

int64_t fast_search_work_bytes(const SearchArgs& args) {
  const int64_t data_bytes = ScoringData::work_bytes(sizing_input(args));
  if (data_bytes == 0) return 0;
  // the calling thread's group bitsets: two per lane of (slots + 63) / 64 words
  const int64_t words = (int64_t{std::max(args.n, 0)} + 63) / 64;
  return (data_bytes + 63) / 64 * 64 + int64_t{2} * kLanes * words * 8;
}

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

void run_single_thread_search(SearchContext& ctx, const SearchArgs& args,
                              PerCallArrays& arrays) {
  ctx.options.threads = 1;
  ctx.options.group = nullptr;
  run_parallel_search(ctx, args, arrays);
}

SearchEngine single_thread_engine() {
  return SearchEngine(run_single_thread_search, fast_search_work_bytes);
}

}  // namespace boolsplit
