// Several processes on one search, with threads standing in for the
// processes and a queue standing in for the transport: the root's result
// equals dolum_'s bit for bit for any number of processes and threads, and
// the other processes end with the root. (The MPI launcher's own tests run
// real processes: tests/mpi.cmake.)
#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "api/search_in_group.h"
#include "support/compact_data.h"
#include "support/random_searches.h"

namespace {

using boolsplit_test::differences;
using boolsplit_test::random_search;
using boolsplit_test::Search;

// The messages of all processes, through one lock.
struct Hub {
  enum Kind { kRequest, kResult, kFailed };
  struct Message {
    Kind kind;
    int rank;
    std::vector<uint8_t> bytes;
  };
  std::mutex m;
  std::condition_variable changed;
  std::deque<Message> inbox;               // to the root
  std::vector<std::deque<int64_t>> replies;  // to each process
  std::vector<std::vector<uint8_t>> broadcasts;
  int processes = 1;
};

// One process's view of the hub. A process asks the root once per shape
// for each chunk; after its first -1 (or a failure) it answers its other
// threads itself, as the MPI group does. fail_after >= 0: the request
// after that many (each shape has one at least) throws std::bad_alloc
// (memory that runs out on a thread of this process).
class LocalGroup : public boolsplit::ProcessGroup {
 public:
  LocalGroup(Hub& hub, int rank, int64_t fail_after = -1)
      : hub_(hub), rank_(rank), fail_after_(fail_after) {}

  bool is_root() const override { return rank_ == 0; }

  void serve_shape(const std::function<int64_t()>& next_chunk,
                   const std::function<void(const std::vector<uint8_t>&)>& take_result,
                   const std::function<void()>& lost) override {
    std::vector<char> open(static_cast<size_t>(hub_.processes), 1);
    std::vector<int64_t> pending(static_cast<size_t>(hub_.processes), 0);
    int32_t open_count = 0;
    for (int p = 1; p < hub_.processes; ++p) {
      open[p] = lost_[p] ? 0 : 1;
      open_count += open[p];
    }
    int64_t pending_count = 0;
    std::unique_lock<std::mutex> hold(hub_.m);
    while (open_count > 0 || pending_count > 0) {
      hub_.changed.wait(hold, [&] { return !hub_.inbox.empty(); });
      Hub::Message msg = std::move(hub_.inbox.front());
      hub_.inbox.pop_front();
      hold.unlock();
      const auto from = static_cast<size_t>(msg.rank);
      if (msg.kind == Hub::kFailed) {
        lost_[from] = true;
        open_count -= open[from];
        open[from] = 0;
        pending_count -= pending[from];
        pending[from] = 0;
        lost();
      } else if (msg.kind == Hub::kRequest) {
        const int64_t id = open[from] != 0 ? next_chunk() : -1;
        if (id < 0) {
          open_count -= open[from];
          open[from] = 0;
        } else {
          ++pending[from];
          ++pending_count;
        }
        hold.lock();
        hub_.replies[from].push_back(id);
        hub_.changed.notify_all();
        continue;
      } else {
        take_result(msg.bytes);
        --pending[from];
        --pending_count;
      }
      hold.lock();
    }
  }

  int64_t request_chunk() override {
    std::unique_lock<std::mutex> hold(hub_.m);
    if (failed_ || shape_over_) return -1;
    if (fail_after_ >= 0 && requests_ >= fail_after_) throw std::bad_alloc();
    ++requests_;
    hub_.inbox.push_back({Hub::kRequest, rank_, {}});
    hub_.changed.notify_all();
    hub_.changed.wait(hold, [&] { return !hub_.replies[rank_].empty(); });
    const int64_t id = hub_.replies[rank_].front();
    hub_.replies[rank_].pop_front();
    if (id < 0) shape_over_ = true;
    if (id >= 0) ++chunks_;
    return id;
  }

  void send_result(const std::vector<uint8_t>& bytes) override {
    std::lock_guard<std::mutex> hold(hub_.m);
    if (failed_) return;
    hub_.inbox.push_back({Hub::kResult, rank_, bytes});
    hub_.changed.notify_all();
  }

  void fail() override {
    std::lock_guard<std::mutex> hold(hub_.m);
    if (failed_) return;
    failed_ = true;
    hub_.inbox.push_back({Hub::kFailed, rank_, {}});
    hub_.changed.notify_all();
  }

  void broadcast(std::vector<uint8_t>& bytes) override {
    std::unique_lock<std::mutex> hold(hub_.m);
    shape_over_ = false;
    if (is_root()) {
      hub_.broadcasts.push_back(bytes);
      hub_.changed.notify_all();
      return;
    }
    hub_.changed.wait(hold, [&] { return hub_.broadcasts.size() > seen_; });
    bytes = hub_.broadcasts[seen_++];
  }

  bool failed() const { return failed_; }
  int64_t chunks() const { return chunks_; }

 private:
  Hub& hub_;
  int rank_;
  int64_t fail_after_;
  size_t seen_ = 0;
  bool shape_over_ = false;
  bool failed_ = false;
  int64_t chunks_ = 0;
  int64_t requests_ = 0;
  std::vector<bool> lost_ = std::vector<bool>(64, false);
};

// Every process's search on its own thread; the statuses and results.
struct GroupRun {
  std::vector<int32_t> statuses;
  std::vector<boolsplit_result*> results;
  ~GroupRun() {
    for (boolsplit_result* r : results) boolsplit_result_free(r);
  }
};

void run_group(const Search& base, int processes, int32_t threads, int fail_rank,
               int64_t fail_after, GroupRun& run, std::vector<int64_t>* chunks = nullptr) {
  Hub hub;
  hub.processes = processes;
  hub.replies.resize(static_cast<size_t>(processes));
  std::vector<LocalGroup> groups;
  for (int p = 0; p < processes; ++p) groups.emplace_back(hub, p, p == fail_rank ? fail_after : -1);
  boolsplit_test::CompactData in(base);
  const boolsplit_options options =
      boolsplit_test::options_of(base, threads, boolsplit_options_default);
  run.statuses.assign(static_cast<size_t>(processes), 0);
  run.results.assign(static_cast<size_t>(processes), nullptr);
  std::vector<std::thread> procs;
  for (int p = 0; p < processes; ++p) {
    procs.emplace_back([&, p] {
      run.statuses[p] = boolsplit::search_in_group(&in.data, &options, &groups[p], &run.results[p]);
    });
  }
  for (auto& t : procs) t.join();
  if (chunks != nullptr) {
    for (auto& g : groups) chunks->push_back(g.chunks());
  }
}

// The outputs of the root, written as dolum_ writes them.
void read_result(boolsplit_result* r, int32_t status, Search& out) {
  out.prepare_outputs();
  out.ierr = status;
  boolsplit_summary sum;
  boolsplit_result_summary(r, &sum);
  if (status > 4) return;
  out.ncand = sum.candidates32;
  out.best = sum.best;
  out.binw = sum.bin_width;
  std::vector<int64_t> counts(BOOLSPLIT_HIST_LEN);
  boolsplit_result_histogram(r, counts.data(), out.hist.data());
  if (status == 2) return;
  out.pen = sum.penalty;
  if (sum.chosen_size > 0) out.ichos = sum.chosen_size;
  std::copy(sum.hull_size, sum.hull_size + sum.hull_points, out.hx.begin());
  std::copy(sum.hull_score, sum.hull_score + sum.hull_points, out.hy.begin());
  std::vector<int32_t> l1(BOOLSPLIT_LIST_LEN), l0(BOOLSPLIT_LIST_LEN);
  boolsplit_result_model(r, 0, l1.data(), l0.data(), nullptr);
  for (size_t i = 0; i < l1.size(); ++i) out.lst1[i] = l1[i];
  for (size_t i = 0; i < l0.size(); ++i) out.lst0[i] = l0[i];
}

// The processes of a group on one search, the root with `root_options`,
// the others with `other_options`; the statuses and results of all.
void run_group(const boolsplit_data& data, const boolsplit_options& root_options,
               const boolsplit_options& other_options, int processes, GroupRun& out) {
  Hub hub;
  hub.processes = processes;
  hub.replies.resize(static_cast<size_t>(processes));
  std::vector<LocalGroup> groups;
  for (int p = 0; p < processes; ++p) groups.emplace_back(hub, p, -1);
  out.statuses.assign(static_cast<size_t>(processes), -1);
  out.results.assign(static_cast<size_t>(processes), nullptr);
  std::vector<std::thread> procs;
  for (int p = 0; p < processes; ++p) {
    procs.emplace_back([&, p] {
      out.statuses[p] = boolsplit::search_in_group(&data, p == 0 ? &root_options : &other_options,
                                                   &groups[p], &out.results[p]);
    });
  }
  for (auto& t : procs) t.join();
}

// Under floors, the root's floors are the search's: the other processes
// score under them even when their own options hold none (a launcher that
// sends only the options it knows), and the root's result is that of one
// process.
TEST(ProcessGroup, TheRootsFloorsAreEveryProcesssFloors) {
  for (uint32_t c = 0; c < 16; ++c) {
    std::string about;
    const uint32_t seed = 950000 + c;
    Search base = random_search(seed, about);
    boolsplit_test::pick_floors(base, seed, about);
    boolsplit_test::CompactData in(base);
    const boolsplit_options with = boolsplit_test::options_of(base, 1, boolsplit_options_default);
    boolsplit_options without = with;
    without.min_group = without.min_events = 0;
    boolsplit_result* alone = nullptr;
    const int32_t status = boolsplit_search(&in.data, &with, &alone);
    if (status == 5) {
      boolsplit_result_free(alone);
      continue;
    }
    Search one = base;
    read_result(alone, status, one);
    for (auto [processes, threads] : {std::pair{2, 1}, std::pair{3, 2}}) {
      for (const boolsplit_options* others : {&with, static_cast<const boolsplit_options*>(&without)}) {
        boolsplit_options root = with, other = *others;
        root.threads = other.threads = threads;
        GroupRun g;
        run_group(in.data, root, other, processes, g);
        Search got = base;
        read_result(g.results[0], g.statuses[0], got);
        EXPECT_EQ(differences(one, got), "") << about << " processes " << processes;
        EXPECT_EQ(boolsplit_result_floor_passes(g.results[0]),
                  boolsplit_result_floor_passes(alone))
            << about;
        for (int p = 0; p < processes; ++p) EXPECT_EQ(g.statuses[p], status) << about;
      }
    }
    boolsplit_result_free(alone);
  }
}

TEST(ProcessGroup, AnyNumberOfProcessesGivesTheOutputsOfDolum) {
  for (uint32_t c = 0; c < 24; ++c) {
    std::string about;
    Search host = random_search(900000 + c, about);
    // the re-entrant search refuses a negative weight, which dolum_ runs:
    // such weights are compared as 0
    for (int32_t& w : host.wt) w = std::max(w, 0);
    Search base = host;
    host.run_host();
    if (host.ierr == 5) continue;
    for (auto [processes, threads] : {std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3}}) {
      GroupRun run;
      run_group(base, processes, threads, -1, -1, run);
      Search root = base;
      read_result(run.results[0], run.statuses[0], root);
      // lists compared up to where dolum_ wrote them
      for (auto [h, a] : {std::pair{&host.lst1, &root.lst1}, std::pair{&host.lst0, &root.lst0}})
        for (size_t i = 0; i < h->size(); ++i)
          if ((*h)[i] == boolsplit_test::kFillInt) (*a)[i] = boolsplit_test::kFillInt;
      EXPECT_EQ(differences(host, root), "") << about << " processes " << processes;
      for (int p = 0; p < processes; ++p) EXPECT_EQ(run.statuses[p], run.statuses[0]) << about;
    }
  }
}

// Memory that runs out on a thread of another process (on its first
// request for a chunk, or a later one) ends the search on every process: the root's
// status is 6, every process returns, none goes on alone.
TEST(ProcessGroup, AFailingProcessEndsTheSearchEverywhere) {
  std::string about;
  Search base;
  for (uint32_t seed = 910000;; ++seed) {
    // one with some hundreds of chunks, so that the failure comes mid-search
    base = random_search(seed, about);
    if (base.nv < 12 || base.n < 200) continue;
    Search host = base;
    host.run_host();
    if (host.ierr == 0) break;
  }
  struct Case {
    int processes;
    int32_t threads;
    int fail_rank;
    int64_t fail_after;
  };
  const Case cases[] = {{2, 1, 1, 0}, {3, 2, 2, 0}, {3, 2, 1, 3}, {4, 3, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(about + " processes " + std::to_string(c.processes) + " failing " +
                 std::to_string(c.fail_rank) + " after " + std::to_string(c.fail_after));
    GroupRun run;
    std::vector<int64_t> chunks;
    run_group(base, c.processes, c.threads, c.fail_rank, c.fail_after, run, &chunks);
    EXPECT_EQ(run.statuses[0], 6);
    EXPECT_EQ(run.statuses[static_cast<size_t>(c.fail_rank)], 6);
    EXPECT_LE(chunks[static_cast<size_t>(c.fail_rank)], c.fail_after);
    // the root's partial result is never a selection
    boolsplit_summary sum{};
    boolsplit_result_summary(run.results[0], &sum);
    EXPECT_EQ(sum.chosen_size, 0);
  }
}

}  // namespace
