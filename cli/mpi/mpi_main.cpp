// boolsplit-mpi: the command-line tool's search shared by the processes of
// an MPI job.
//   mpirun -np K boolsplit-mpi search DATA.csv [the options of boolsplit search]
// The first process (rank 0) runs the tool itself (tool.h, with this
// file's search as the fit's whole-data search): it reads and checks the
// input, prints the reports and sets the exit status. When the fit comes
// to the search, rank 0 sends every process the data and the settings, and
// all processes run the search together (each on its own threads,
// --threads or every core of its machine), rank 0 handing out the chunks
// of each shape on demand and merging them in walk order, so the outputs
// are those of `boolsplit search` bit for bit. Then rank 0 tells the
// others to stop, and the job ends with the tool's exit status.
// BOOLSPLIT_MPI_STATS=1 prints, on standard error, a line per process:
// the bytes it exchanged, the seconds its MPI calls took, the chunks it
// scored (rank 0: handed out) and the time of the search.
#include <mpi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/search_in_group.h"
#include "boolsplit_search.h"
#include "mpi/mpi_group.h"
#include "tool.h"

namespace boolsplit_mpi {
namespace {

constexpr int kQuit = 0;
constexpr int kSearch = 1;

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

int32_t threads_here(int32_t asked) {
  return asked > 0 ? asked : boolsplit_hardware_threads();
}

// The threads of every process but the root, summed on the root.
int32_t remote_threads(int32_t mine) {
  int size = 1, rank = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  std::vector<int32_t> all(static_cast<size_t>(size));
  MPI_Gather(&mine, 1, MPI_INT32_T, all.data(), 1, MPI_INT32_T, 0, MPI_COMM_WORLD);
  int32_t sum = 0;
  for (int r = 1; r < size; ++r) sum += all[static_cast<size_t>(r)];
  return rank == 0 ? sum : 0;
}

bool stats_asked() {
  const char* stats = std::getenv("BOOLSPLIT_MPI_STATS");
  return stats != nullptr && *stats != '\0' && *stats != '0';
}

void report(int rank, const MpiGroup& group, double seconds, int32_t steps) {
  if (!stats_asked()) return;
  std::fprintf(stderr,
               "boolsplit-mpi: rank %d: %lld bytes exchanged, %.4f s in MPI calls, %lld chunks, "
               "%d steps, search %.3f s\n",
               rank, static_cast<long long>(group.bytes_moved()), group.seconds_in_mpi(),
               static_cast<long long>(group.chunks()), steps, seconds);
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
  const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
  const uint64_t cells = n * static_cast<uint64_t>(std::max(s.nv, 0));
  broadcast_bytes(const_cast<int8_t*>(d->x), cells);
  broadcast_bytes(const_cast<float*>(d->y), n * sizeof(float));
  if (s.survival != 0) broadcast_bytes(const_cast<int8_t*>(d->event), n);
  if (s.has_weights != 0) broadcast_bytes(const_cast<int32_t*>(d->weights), n * sizeof(int32_t));

  MpiGroup group(MPI_COMM_WORLD, 0, remote_threads(threads_here(o->threads)));
  const auto start = std::chrono::steady_clock::now();
  const int32_t status = boolsplit::search_in_group(d, o, &group, r);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boolsplit_summary sum{};
  if (r != nullptr) boolsplit_result_summary(*r, &sum);
  report(0, group, seconds, sum.steps);
  return status;
}

// Every other process: searches until rank 0 says stop.
int serve(int rank) {
  for (;;) {
    int command = kQuit;
    MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (command != kSearch) return 0;
    Settings s{};
    broadcast_bytes(&s, sizeof s);
    const uint64_t n = static_cast<uint64_t>(std::max(s.n, 0));
    const uint64_t cells = n * static_cast<uint64_t>(std::max(s.nv, 0));
    std::vector<int8_t> x(cells), event(s.survival != 0 ? n : 0);
    std::vector<float> y(n);
    std::vector<int32_t> weights(s.has_weights != 0 ? n : 0);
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
    o.threads = threads_here(s.threads);
    MpiGroup group(MPI_COMM_WORLD, rank, remote_threads(o.threads));
    boolsplit_result* r = nullptr;
    const auto start = std::chrono::steady_clock::now();
    boolsplit::search_in_group(&d, &o, &group, &r);
    boolsplit_summary sum{};
    boolsplit_result_summary(r, &sum);
    report(rank, group,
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
    status = boolsplit_cli::run_tool(argc, argv, boolsplit_mpi::job_search);
    int command = boolsplit_mpi::kQuit;
    MPI_Bcast(&command, 1, MPI_INT, 0, MPI_COMM_WORLD);
  } else {
    status = boolsplit_mpi::serve(rank);
  }
  MPI_Finalize();
  return status;
}
