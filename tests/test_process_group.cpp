// Several processes on one search, with threads standing in for the
// processes and a queue standing in for the transport: the root's result
// equals dolum_'s bit for bit for any number of processes and threads, and
// the other processes end with the root. (The MPI launcher's own tests run
// real processes: tests/mpi.cmake.)
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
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
  struct Message {
    bool request;
    int rank;
    std::vector<uint8_t> bytes;
  };
  std::mutex m;
  std::condition_variable changed;
  std::deque<Message> inbox;               // to the root
  std::vector<std::deque<int64_t>> replies;  // to each process
  std::vector<std::vector<uint8_t>> broadcasts;
  int32_t remote_threads = 0;
};

class LocalGroup : public boolsplit::ProcessGroup {
 public:
  LocalGroup(Hub& hub, int rank) : hub_(hub), rank_(rank) {}

  bool is_root() const override { return rank_ == 0; }

  void serve_shape(const std::function<int64_t()>& next_chunk,
                   const std::function<void(const std::vector<uint8_t>&)>& take_result) override {
    int32_t told = 0;
    int64_t pending = 0;
    std::unique_lock<std::mutex> hold(hub_.m);
    while (told < hub_.remote_threads || pending > 0) {
      hub_.changed.wait(hold, [&] { return !hub_.inbox.empty(); });
      Hub::Message msg = std::move(hub_.inbox.front());
      hub_.inbox.pop_front();
      hold.unlock();
      if (msg.request) {
        const int64_t id = next_chunk();
        if (id < 0) {
          ++told;
        } else {
          ++pending;
        }
        hold.lock();
        hub_.replies[msg.rank].push_back(id);
        hub_.changed.notify_all();
        continue;
      }
      take_result(msg.bytes);
      --pending;
      hold.lock();
    }
  }

  int64_t request_chunk() override {
    std::unique_lock<std::mutex> hold(hub_.m);
    hub_.inbox.push_back({true, rank_, {}});
    hub_.changed.notify_all();
    hub_.changed.wait(hold, [&] { return !hub_.replies[rank_].empty(); });
    const int64_t id = hub_.replies[rank_].front();
    hub_.replies[rank_].pop_front();
    return id;
  }

  void send_result(const std::vector<uint8_t>& bytes) override {
    std::lock_guard<std::mutex> hold(hub_.m);
    hub_.inbox.push_back({false, rank_, bytes});
    hub_.changed.notify_all();
  }

  void broadcast(std::vector<uint8_t>& bytes) override {
    std::unique_lock<std::mutex> hold(hub_.m);
    if (is_root()) {
      hub_.broadcasts.push_back(bytes);
      hub_.changed.notify_all();
      return;
    }
    hub_.changed.wait(hold, [&] { return hub_.broadcasts.size() > seen_; });
    bytes = hub_.broadcasts[seen_++];
  }

 private:
  Hub& hub_;
  int rank_;
  size_t seen_ = 0;
};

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
struct GroupRun {
  std::vector<int32_t> statuses;
  std::vector<boolsplit_result*> results;
  ~GroupRun() {
    for (boolsplit_result* r : results) boolsplit_result_free(r);
  }
};

void run_group(const boolsplit_data& data, const boolsplit_options& root_options,
               const boolsplit_options& other_options, int processes, int threads, GroupRun& out) {
  Hub hub;
  hub.replies.resize(static_cast<size_t>(processes));
  hub.remote_threads = (processes - 1) * threads;
  std::vector<LocalGroup> groups;
  for (int p = 0; p < processes; ++p) groups.emplace_back(hub, p);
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
        run_group(in.data, root, other, processes, threads, g);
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
    Search base = host;
    host.run_host();
    if (host.ierr == 5) continue;
    for (auto [processes, threads] : {std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3}}) {
      Hub hub;
      hub.replies.resize(static_cast<size_t>(processes));
      hub.remote_threads = (processes - 1) * threads;
      std::vector<LocalGroup> groups;
      for (int p = 0; p < processes; ++p) groups.emplace_back(hub, p);
      boolsplit_test::CompactData in(base);
      const boolsplit_options options =
          boolsplit_test::options_of(base, threads, boolsplit_options_default);
      std::vector<int32_t> statuses(static_cast<size_t>(processes));
      std::vector<boolsplit_result*> results(static_cast<size_t>(processes), nullptr);
      std::vector<std::thread> procs;
      for (int p = 0; p < processes; ++p) {
        procs.emplace_back([&, p] {
          statuses[p] = boolsplit::search_in_group(&in.data, &options, &groups[p], &results[p]);
        });
      }
      for (auto& t : procs) t.join();
      Search root = base;
      read_result(results[0], statuses[0], root);
      // lists compared up to where dolum_ wrote them
      for (auto [h, a] : {std::pair{&host.lst1, &root.lst1}, std::pair{&host.lst0, &root.lst0}})
        for (size_t i = 0; i < h->size(); ++i)
          if ((*h)[i] == boolsplit_test::kFillInt) (*a)[i] = boolsplit_test::kFillInt;
      EXPECT_EQ(differences(host, root), "") << about << " processes " << processes;
      for (int p = 0; p < processes; ++p) {
        EXPECT_EQ(statuses[p], statuses[0]) << about;
        boolsplit_result_free(results[p]);
      }
    }
  }
}

}  // namespace
