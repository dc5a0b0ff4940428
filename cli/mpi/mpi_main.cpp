// boolsplit-mpi: the command-line tool's search shared by the processes of
// an MPI job.
//   mpirun -np K boolsplit-mpi search DATA.csv [the options of boolsplit search]
// The first process (rank 0) runs the tool itself (tool.h, with this
// file's search as the fit's whole-data search): it reads and checks the
// input, prints the reports and sets the exit status. When the fit comes
// to the search, rank 0 sends every process the data and the settings, and
// all processes run the search together (each on its own threads: the
// --threads of its own command line, or every core of its machine), rank 0
// handing out the chunks of each shape on demand and merging them in walk
// order, so the outputs are those of `boolsplit search` bit for bit. Then
// rank 0 tells the others to stop, and the job ends with the tool's exit
// status.
//
// A process that runs out of memory (for the data, or in its search) does
// not end on its own: the search ends with status 6 on every process, rank
// 0 prints "out of memory on rank N" and the tool exits with status 1.
//
// A validation run (--permutations, --folds) is shared otherwise: rank 0
// runs the whole-data search, then sends every process the run's data and
// settings, each process runs whole searches of the permutations and
// folds (those whose number is its rank modulo the processes, on its own
// threads) and sends rank 0 their records, which rank 0 puts in place by
// number: the outputs are those of `boolsplit search`. A process that runs
// out of memory in the run ends it with status 6 in the same way.
//
// BOOLSPLIT_MPI_STATS=1 prints, on standard error, a line per process:
// the bytes it exchanged, the seconds its MPI calls took, the chunks it
// scored (rank 0: handed out), its threads and the time of the search.
// For the tests, BOOLSPLIT_MPI_TEST_FAIL_RANK=N makes process N (not 0)
// run out of memory where BOOLSPLIT_MPI_TEST_FAIL_AT says: "data" (taking
// the data), "search" (before its search starts), "validation:K" (in
// search K of a validation run, 1 the first permutation, when it is that
// process's) or a number K (asking for a chunk after K requests; the
// default, 0).
#include <mpi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/search_in_group.h"
#include "api/validation_run.h"
#include "fit/fit_shared.h"
#include "boolsplit_search.h"
#include "mpi/mpi_group.h"
#include "tool.h"

namespace boolsplit_mpi {
namespace {

constexpr int kQuit = 0;
constexpr int kSearch = 1;
constexpr int kValidate = 2;
constexpr int kRecordsTag = 11;

// The settings of a search, as rank 0 sends them.
struct Settings {
  int32_t n, nv, survival, max_terms;
  int32_t max_sizes[BOOLSPLIT_MAX_SHAPE];
  float penalty, balance;
  int32_t threads, has_weights;
};

// MPI_Bcast of any number of bytes from rank 0.
void broadcast_bytes(void* data, uint64_t size) {
  auto* p = static_cast<char*>(data);
  constexpr uint64_t kPiece = uint64_t{1} << 30;
  for (uint64_t at = 0; at < size; at += kPiece) {
    const int count = static_cast<int>(std::min(kPiece, size - at));
    MPI_Bcast(p + at, count, MPI_BYTE, 0, MPI_COMM_WORLD);
  }
}

// The threads the search of this process runs (as the library counts
// them: 0 is one per core, at most BOOLSPLIT_MAX_THREADS).
int32_t threads_here(int32_t asked) {
  return asked > 0 ? std::min(asked, BOOLSPLIT_MAX_THREADS) : boolsplit_hardware_threads();
}

// --threads of this process's own command line (--threads N or
// --threads=N, the last one given), or `otherwise` when it gives none the
// library would take (rank 0 has checked its own command line, not the
// others').
int32_t own_threads(int argc, char** argv, int32_t otherwise) {
  const std::string option = "--threads";
  const char* text = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == option && i + 1 < argc) {
      text = argv[++i];
    } else if (arg.compare(0, option.size() + 1, option + "=") == 0) {
      text = argv[i] + option.size() + 1;
    }
  }
  if (text == nullptr) return otherwise;
  const char* end = text + std::strlen(text);
  int32_t value = 0;
  const auto [stop, fault] = std::from_chars(text, end, value);
  if (fault != std::errc() || stop != end || stop == text || value < 0) return otherwise;
  return value;
}

bool stats_asked() {
  const char* stats = std::getenv("BOOLSPLIT_MPI_STATS");
  return stats != nullptr && *stats != '\0' && *stats != '0';
}

// Where the tests make this process run out of memory.
struct TestFailure {
  bool data = false;
  bool search = false;
  int64_t chunk = -1;  // the request after this many; -1: none
  int32_t validation = -1;  // the validation run's search of this number; -1: none
};

// The search hook of a failing process's validation run: search
// `validation` runs out of memory.
int32_t failing_search(void* user, int32_t index, const boolsplit_data* d,
                       const boolsplit_options* o, boolsplit_result** r) {
  if (index == static_cast<const TestFailure*>(user)->validation) {
    *r = nullptr;
    return 6;
  }
  return boolsplit_search(d, o, r);
}

TestFailure test_failure(int rank) {
  TestFailure f;
  const char* who = std::getenv("BOOLSPLIT_MPI_TEST_FAIL_RANK");
  if (who == nullptr || rank == 0 || std::atoi(who) != rank) return f;
  const char* at = std::getenv("BOOLSPLIT_MPI_TEST_FAIL_AT");
  const std::string where = at != nullptr ? at : "0";
  if (where == "data") {
    f.data = true;
  } else if (where == "search") {
    f.search = true;
  } else if (where.compare(0, 11, "validation:") == 0) {
    f.validation = std::max(std::atoi(where.c_str() + 11), 0);
  } else {
    f.chunk = std::max<int64_t>(std::atoll(where.c_str()), 0);
  }
  return f;
}

int world_size() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

// Every process: whether each has room for the data; the lowest rank that
// has not (-1: all have), known to all.
int lowest_without_room(int rank, bool room) {
  int mine = room ? world_size() : rank;
  int lowest = 0;
  MPI_Allreduce(&mine, &lowest, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  return lowest == world_size() ? -1 : lowest;
}

void report_failure(int rank) {
  std::fprintf(stderr, "boolsplit-mpi: out of memory on rank %d\n", rank);
}

void report(int rank, const MpiGroup& group, int32_t threads, double seconds, int32_t steps) {
  if (!stats_asked()) return;
  std::fprintf(stderr,
               "boolsplit-mpi: rank %d: %lld bytes exchanged, %.4f s in MPI calls, %lld chunks, "
               "%d threads, %d steps, search %.3f s\n",
               rank, static_cast<long long>(group.bytes_moved()), group.seconds_in_mpi(),
               static_cast<long long>(group.chunks()), threads, steps, seconds);
}

// Rank 0's search (a boolsplit_search_fn): the data and settings to every
// process, then the search on all of them.
int32_t job_search(const boolsplit_data* d, const boolsplit_options* o, boolsplit_result** r) {
  int command = kSearch;
  MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
  Settings s{};
  s.n = d != nullptr ? d->n : 0;
  s.nv = d != nullptr ? d->nv : 0;
  s.survival = o->survival;
  s.max_terms = o->max_terms;
  std::memcpy(s.max_sizes, o->max_sizes, sizeof s.max_sizes);
  s.penalty = o->penalty;
  s.balance = o->balance;
  s.threads = o->threads;
  s.has_weights = d != nullptr && d->weights != nullptr ? 1 : 0;
  broadcast_bytes(&s, sizeof s);
  const int without_room = lowest_without_room(0, true);
  if (without_room >= 0) {
    report_failure(without_room);
    if (r != nullptr) *r = nullptr;
    return 6;
  }
  const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
  const uint64_t cells = n * static_cast<uint64_t>(std::max(s.nv, 0));
  broadcast_bytes(const_cast<int8_t*>(d->x), cells);
  broadcast_bytes(const_cast<float*>(d->y), n * sizeof(float));
  if (s.survival != 0) broadcast_bytes(const_cast<int8_t*>(d->event), n);
  if (s.has_weights != 0) broadcast_bytes(const_cast<int32_t*>(d->weights), n * sizeof(int32_t));

  MpiGroup group(MPI_COMM_WORLD, 0, world_size());
  const auto start = std::chrono::steady_clock::now();
  boolsplit_result* result = nullptr;
  int32_t status = boolsplit::search_in_group(d, o, &group, &result);
  const int failed = group.finish(status == 6);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boolsplit_summary sum{};
  boolsplit_result_summary(result, &sum);
  report(0, group, threads_here(o->threads), seconds, sum.steps);
  if (failed >= 0) {
    // The search could not be completed on every process: whatever the
    // root holds is not the search's result.
    report_failure(failed);
    boolsplit_result_free(result);
    result = nullptr;
    status = 6;
  }
  if (r != nullptr) {
    *r = result;
  } else {
    boolsplit_result_free(result);
  }
  return status;
}

// The data of a validation run, as rank 0 sends it.
struct RunSettings {
  int32_t n, nv, has_event, has_weights;
  boolsplit_options options;              // pointers cleared on arrival
  boolsplit_validation_options validation;
};

// MPI_Send / MPI_Recv of any number of bytes.
void send_bytes(const std::vector<uint8_t>& bytes, int to) {
  const uint64_t size = bytes.size();
  MPI_Send(&size, 1, MPI_UINT64_T, to, kRecordsTag, MPI_COMM_WORLD);
  constexpr uint64_t kPiece = uint64_t{1} << 30;
  for (uint64_t at = 0; at < size; at += kPiece) {
    const int count = static_cast<int>(std::min(kPiece, size - at));
    MPI_Send(bytes.data() + at, count, MPI_BYTE, to, kRecordsTag, MPI_COMM_WORLD);
  }
}

// false when there is no room for them (they are then received and dropped)
bool receive_bytes(std::vector<uint8_t>& bytes, int from) {
  uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, from, kRecordsTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  bool room = true;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    room = false;
  }
  constexpr uint64_t kPiece = uint64_t{1} << 30;
  std::vector<uint8_t> sink;
  for (uint64_t at = 0; at < size; at += kPiece) {
    const int count = static_cast<int>(std::min(kPiece, size - at));
    if (!room) sink.resize(static_cast<size_t>(count));
    MPI_Recv(room ? bytes.data() + at : sink.data(), count, MPI_BYTE, from, kRecordsTag,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
  if (!room) bytes.clear();
  return room;
}

// A validation run's share of this process (api/validation_run.h).
class MpiRunShare : public boolsplit::validation::RunShare {
 public:
  MpiRunShare(int rank, bool fail_data = false) : rank_(rank), fail_data_(fail_data) {}

  int32_t rank() const override { return rank_; }
  int32_t size() const override { return world_size(); }

  // Rank 0: the command, the settings and the data to every process.
  std::string begin(const boolsplit_data& d, const boolsplit_options& o,
                    const boolsplit_validation_options& v) override {
    int command = kValidate;
    MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
    RunSettings s{};
    s.n = d.n;
    s.nv = d.nv;
    s.has_event = d.event != nullptr ? 1 : 0;
    s.has_weights = d.weights != nullptr ? 1 : 0;
    s.options = o;
    s.validation = v;
    broadcast_bytes(&s, sizeof s);
    const int without_room = lowest_without_room(0, true);
    if (without_room >= 0) {
      report_failure(without_room);
      return "out of memory on rank " + std::to_string(without_room);
    }
    broadcast_data(s, const_cast<int8_t*>(d.x), const_cast<float*>(d.y),
                   const_cast<int8_t*>(d.event), const_cast<int32_t*>(d.weights));
    began_ = true;
    return "";
  }

  // The others (after begin): the settings and the data; false when this
  // process had no room for them or the data did not reach every process.
  bool take(RunSettings& s, std::vector<int8_t>& x, std::vector<float>& y,
            std::vector<int8_t>& event, std::vector<int32_t>& weights) {
    broadcast_bytes(&s, sizeof s);
    const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
    bool room = !fail_data_;
    if (room) {
      try {
        x.resize(n * static_cast<uint64_t>(std::max(s.nv, 0)));
        y.resize(n);
        event.resize(s.has_event != 0 ? n : 0);
        weights.resize(s.has_weights != 0 ? n : 0);
      } catch (const std::bad_alloc&) {
        room = false;
      }
    }
    if (lowest_without_room(rank_, room) >= 0) return false;
    broadcast_data(s, x.data(), y.data(), event.data(), weights.data());
    began_ = true;
    return true;
  }

  void exchange(int32_t status, const std::vector<uint8_t>& mine, std::vector<int32_t>* statuses,
                std::vector<std::vector<uint8_t>>* records) override {
    if (!began_ || exchanged_) return;
    exchanged_ = true;
    if (rank_ != 0) {
      MPI_Send(&status, 1, MPI_INT32_T, 0, kRecordsTag, MPI_COMM_WORLD);
      send_bytes(mine, 0);
      return;
    }
    const int size = world_size();
    std::vector<int32_t> got(static_cast<size_t>(size), 0);
    std::vector<std::vector<uint8_t>> bytes(static_cast<size_t>(size));
    got[0] = status;
    bytes[0] = mine;
    int failed = -1;
    for (int p = 1; p < size; ++p) {
      MPI_Recv(&got[static_cast<size_t>(p)], 1, MPI_INT32_T, p, kRecordsTag, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      if (!receive_bytes(bytes[static_cast<size_t>(p)], p)) got[static_cast<size_t>(p)] = 6;
      if (got[static_cast<size_t>(p)] == 6 && failed < 0) failed = p;
    }
    if (failed >= 0) report_failure(failed);
    if (statuses != nullptr) *statuses = std::move(got);
    if (records != nullptr) *records = std::move(bytes);
  }

  bool began() const { return began_; }
  bool exchanged() const { return exchanged_; }

 private:
  static void broadcast_data(const RunSettings& s, int8_t* x, float* y, int8_t* event,
                             int32_t* weights) {
    const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
    broadcast_bytes(x, n * static_cast<uint64_t>(std::max(s.nv, 0)));
    broadcast_bytes(y, n * sizeof(float));
    if (s.has_event != 0) broadcast_bytes(event, n);
    if (s.has_weights != 0) broadcast_bytes(weights, n * sizeof(int32_t));
  }

  int rank_;
  bool fail_data_;
  bool began_ = false;
  bool exchanged_ = false;
};

// Rank 0's fit (a FitRunFn): the validation run shared by every process.
int32_t shared_fit(const boolsplit_fit_data* data, const boolsplit_fit_options* options,
                   boolsplit_fit** fit) {
  MpiRunShare share(0);
  const int32_t status = boolsplit::fit_run_shared(data, options, &share, fit);
  // a run that ended between the data and the records (memory ran out on
  // rank 0): the others' records are taken and dropped
  if (share.began() && !share.exchanged()) share.exchange(6, {}, nullptr, nullptr);
  return status;
}

// Another process's part of a validation run.
void serve_validation(int rank, int argc, char** argv, const TestFailure& test) {
  MpiRunShare share(rank, test.data);
  RunSettings s{};
  std::vector<int8_t> x, event;
  std::vector<float> y;
  std::vector<int32_t> weights;
  if (!share.take(s, x, y, event, weights)) return;  // rank 0 ends the run
  const boolsplit_data d{s.n, s.nv, x.data(), y.data(), s.has_event != 0 ? event.data() : nullptr,
                         s.has_weights != 0 ? weights.data() : nullptr};
  boolsplit_options o = s.options;
  o.progress = nullptr;
  o.progress_user = nullptr;
  o.cancel = nullptr;
  o.threads = own_threads(argc, argv, s.options.threads);
  boolsplit_validation_options v = s.validation;
  v.progress = nullptr;
  v.progress_user = nullptr;
  int32_t status = 6;
  if (!test.search) {
    boolsplit_validation* run = nullptr;
    const boolsplit::validation::SearchHook hook{
        test.validation >= 0 ? &failing_search : nullptr,
        const_cast<void*>(static_cast<const void*>(&test))};
    status = boolsplit::validation::run_validation(&d, &o, &v, hook, &run, &share);
    boolsplit_validation_free(run);
  }
  if (!share.exchanged()) share.exchange(status == 0 ? 6 : status, {}, nullptr, nullptr);
}

// Every other process: searches until rank 0 says stop.
int serve(int rank, int argc, char** argv) {
  const TestFailure test = test_failure(rank);
  for (;;) {
    int command = kQuit;
    MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (command == kValidate) {
      serve_validation(rank, argc, argv, test);
      continue;
    }
    if (command != kSearch) return 0;
    Settings s{};
    broadcast_bytes(&s, sizeof s);
    const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
    const uint64_t cells = n * static_cast<uint64_t>(std::max(s.nv, 0));
    std::vector<int8_t> x, event;
    std::vector<float> y;
    std::vector<int32_t> weights;
    bool room = !test.data;
    if (room) {
      try {
        x.resize(cells);
        event.resize(s.survival != 0 ? n : 0);
        y.resize(n);
        weights.resize(s.has_weights != 0 ? n : 0);
      } catch (const std::bad_alloc&) {
        room = false;
      }
    }
    if (lowest_without_room(rank, room) >= 0) continue;  // rank 0 ends the search
    broadcast_bytes(x.data(), cells);
    broadcast_bytes(y.data(), n * sizeof(float));
    if (s.survival != 0) broadcast_bytes(event.data(), n);
    if (s.has_weights != 0) broadcast_bytes(weights.data(), n * sizeof(int32_t));
    const boolsplit_data d{s.n, s.nv, x.data(), y.data(),
                           s.survival != 0 ? event.data() : nullptr,
                           s.has_weights != 0 ? weights.data() : nullptr};
    boolsplit_options o;
    boolsplit_options_default(&o);
    o.survival = s.survival;
    o.max_terms = s.max_terms;
    std::memcpy(o.max_sizes, s.max_sizes, sizeof o.max_sizes);
    o.penalty = s.penalty;
    o.balance = s.balance;
    o.threads = own_threads(argc, argv, s.threads);
    MpiGroup group(MPI_COMM_WORLD, rank, world_size(), test.chunk);
    boolsplit_result* r = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int32_t status = test.search ? 6 : boolsplit::search_in_group(&d, &o, &group, &r);
    group.finish(status == 6);
    boolsplit_summary sum{};
    boolsplit_result_summary(r, &sum);
    report(rank, group, threads_here(o.threads),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           sum.steps);
    boolsplit_result_free(r);
  }
}

}  // namespace
}  // namespace boolsplit_mpi

int main(int argc, char** argv) {
  int provided = MPI_THREAD_SINGLE;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
  if (provided < MPI_THREAD_SERIALIZED) {
    std::fprintf(stderr, "boolsplit-mpi: the MPI library does not allow calls from threads\n");
    MPI_Abort(MPI_COMM_WORLD, 2);
  }
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  int status = 0;
  if (rank == 0) {
    status = boolsplit_cli::run_tool(argc, argv, boolsplit_mpi::job_search,
                                     boolsplit_mpi::shared_fit);
    int command = boolsplit_mpi::kQuit;
    MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
  } else {
    status = boolsplit_mpi::serve(rank, argc, argv);
  }
  MPI_Finalize();
  return status;
}
