// The state of a validation run: the results object behind the
// boolsplit_validation handle, and the runner that makes the run's
// searches side by side on one pool of threads (api/job_pool.h) with the
// run's progress and cancellation.
//
// Inputs:  the search options and the validation options of the run.
// Outputs: the statuses of the searches; the results the parts of the run
//          (permutation_test.h, cross_validation.h) write by search number.
// Work:    one boolsplit_result per search, freed by its SearchHandle; a
//          progress slot per thread of the pool.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/validation_units.h"
#include "boolsplit_validation.h"

struct boolsplit_validation {
  int32_t status = 6;
  std::string message;
  boolsplit_validation_summary summary{};
  std::vector<float> permuted;
  std::vector<double> fold_scores;  // repeat then fold, kMaxModel per fold; NaN: size absent
  std::vector<double> fold_gains;   // repeat then fold, sizes 0..kMaxModel; NaN: size absent
  std::vector<int32_t> fold_of;     // per repeat per unit, 1..K
  std::vector<int32_t> row_folds;   // per repeat per row of the data, 1..K (0: weight 0)
  std::vector<int32_t> unit_rows;   // the data's row (from 0) of every unit
  int32_t data_rows = 0;
  boolsplit_result* whole = nullptr;

  ~boolsplit_validation() { boolsplit_result_free(whole); }
};

namespace boolsplit {
namespace validation {

// Ends the run (or a part of it) with status and message; returns status.
int32_t finish(boolsplit_validation& v, int32_t status, const std::string& message);

// The worse of two completed statuses (0, 1, 3, 4): the higher.
inline int32_t worse(int32_t a, int32_t b) { return a > b ? a : b; }

// What runs one search of the run in place of boolsplit_search: search
// `index` (0 the whole-data search, then the permutations, then the
// folds) of data with options; called from the pool's threads, several at
// a time.
struct SearchHook {
  int32_t (*search)(void* user, int32_t index, const boolsplit_data* data,
                    const boolsplit_options* options, boolsplit_result** result) = nullptr;
  void* user = nullptr;
};

// A run shared by the processes of a job (the MPI launcher): process
// rank() of size() runs the searches of the batch whose number is rank()
// modulo size(); rank 0 alone runs the whole-data search, and gathers the
// others' records (permutation_test.h, cross_validation.h) by search
// number, so the run's results are those of one process.
class RunShare {
 public:
  virtual ~RunShare() = default;
  virtual int32_t rank() const = 0;
  virtual int32_t size() const = 0;
  // Rank 0, as the batch begins: the run's data and options to the
  // others, which then run run_validation with shares of their own. ""
  // or why the others cannot run it (the run then ends with status 6 and
  // that message, and no records are exchanged).
  virtual std::string begin(const boolsplit_data& data, const boolsplit_options& options,
                            const boolsplit_validation_options& validation) = 0;
  // Every process after its part of the batch: its status (0, 7 stopped,
  // else failed) and records. On rank 0, *statuses and *records receive
  // every process's (rank 0's own as given); elsewhere they are left.
  virtual void exchange(int32_t status, const std::vector<uint8_t>& mine,
                        std::vector<int32_t>* statuses,
                        std::vector<std::vector<uint8_t>>* records) = 0;
};

// How a batch of searches shares the run's threads: `workers` searches at
// a time, each on `each` threads.
struct ThreadSplit {
  int32_t workers = 1;
  int32_t each = 1;
};

// The split for `count` searches of `data` with `options` (threads 0: one
// per core). Many searches (at least as many as the threads) run one
// thread each, which scales best; fewer share the threads out, each at
// most what its work is worth (search_threads) when the options leave the
// count to the library.
ThreadSplit split_threads(const boolsplit_data& data, const boolsplit_options& options,
                          int32_t count);

// The run's searches in batches, each batch's searches side by side, with
// the progress of the run. The host's progress callback is called on this
// thread only; an exception it throws is caught here and stops the run
// (status 7, stop_message()).
class Runner {
 public:
  Runner(const boolsplit_options& o, const boolsplit_validation_options& v, int32_t searches,
         const SearchHook& hook);

  // A job's hold on its search: search() runs it with the run's options
  // on the batch's threads, the pool's stop flag and this thread's
  // progress slot.
  class Job {
   public:
    int32_t search(const boolsplit_data& data, boolsplit_result** result);
    // The search's number in the run (0 the whole-data search), as the
    // hook is told it: by default the batch's first plus the job's.
    void set_number(int32_t number) { index_ = number; }

   private:
    friend class Runner;
    Runner* runner_ = nullptr;
    int32_t index_ = 0;
    int32_t worker_ = 0;
    const int32_t* stop_ = nullptr;
  };

  // The run's next `count` searches (run searches done()+1 .. done()+count)
  // side by side on split.workers threads: claim(job, worker) under the
  // pool's lock in job order, then work(job, worker, Job&), which runs the
  // job's search and keeps its results by job number. Returns 0, 7 when
  // the run was cancelled (the host's flag or answer), or the status of
  // the failed job of the lowest number (in *failed).
  int32_t run(int32_t count, const ThreadSplit& split,
              const std::function<void(int32_t job, int32_t worker)>& claim,
              const std::function<int32_t(int32_t job, int32_t worker, Job& job_hold)>& work,
              int32_t* failed);

  // Searches other processes finished: counted as finished and reported.
  void credit(int32_t count);

  // The searches finished, in every batch so far; after the host stopped
  // the run, those it had been told of when it did.
  int32_t searches_done() const { return halted_ ? std::min(stopped_at_, done_) : done_; }

  // Why run() returned status 7, in words.
  const char* stop_message() const;

 private:
  struct Slot {
    Runner* runner = nullptr;
    const int32_t* stop = nullptr;
    std::atomic<double> within{0.0};  // share of the slot's current search
  };

  // The search options' cancel flag, which the host may set from another
  // thread at any time.
  bool flag_set() const;

  static int32_t inner_progress(void* user, int32_t step, int64_t done, int64_t planned);

  // Calls the host with the searches finished in this batch; true when it
  // asks to stop (or threw, or asked before).
  bool report(int32_t batch_done);

  boolsplit_options options_;
  const boolsplit_validation_options& v_;
  SearchHook hook_;
  int32_t searches_;
  int32_t done_ = 0;
  int32_t reported_ = 0;  // the finished searches the host was last told of
  double last_share_ = 0.0;
  bool halted_ = false;  // the host asked to stop (or threw)
  int32_t stopped_at_ = 0;  // the searches finished when it did
  bool threw_ = false;
  std::unique_ptr<Slot[]> slots_;  // one per thread of the batch
  int32_t slot_count_ = 0;
  int32_t each_ = 1;  // each search's threads in the batch
};

// boolsplit_validate with the run's searches through hook (its search
// NULL: boolsplit_search), shared with other processes by share (NULL:
// none). On a process other than rank 0 the run's results are not the
// run's: only its status means anything.
int32_t run_validation(const boolsplit_data* data, const boolsplit_options* options,
                       const boolsplit_validation_options* validation_options,
                       const SearchHook& hook, boolsplit_validation** validation,
                       RunShare* share = nullptr);

// Records of the batch's searches as the processes exchange them.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t>& out) : out_(out) {}
  template <class T>
  void put(const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out_.insert(out_.end(), p, p + sizeof value);
  }
  void put_text(const std::string& text) {
    put(static_cast<int32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
  }

 private:
  std::vector<uint8_t>& out_;
};

class RecordReader {
 public:
  explicit RecordReader(const std::vector<uint8_t>& in) : in_(in) {}
  bool more() const { return at_ < in_.size(); }
  // false (and value left) past the end
  template <class T>
  bool get(T& value) {
    if (in_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, in_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool get_text(std::string& text) {
    int32_t length = 0;
    if (!get(length) || length < 0 || in_.size() - at_ < static_cast<size_t>(length)) return false;
    text.assign(reinterpret_cast<const char*>(in_.data() + at_), static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }

 private:
  const std::vector<uint8_t>& in_;
  size_t at_ = 0;
};

// A search's result, freed when the handle goes out of scope.
struct SearchHandle {
  boolsplit_result* r = nullptr;
  SearchHandle() = default;
  SearchHandle(const SearchHandle&) = delete;
  SearchHandle& operator=(const SearchHandle&) = delete;
  ~SearchHandle() { boolsplit_result_free(r); }
};

}  // namespace validation
}  // namespace boolsplit
