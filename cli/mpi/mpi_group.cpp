// MpiGroup (see mpi_group.h). Messages to the root carry a tag: a request
// for a chunk (no payload) or a result (its bytes); the root answers a
// request with the chunk's number, -1 when the shape is over.
#include "mpi/mpi_group.h"

#include <chrono>

namespace boolsplit_mpi {
namespace {

// Adds the seconds of a scope to a counter.
class Timed {
 public:
  explicit Timed(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~Timed() {
    total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  double& total_;
  std::chrono::steady_clock::time_point start_;
};

constexpr int kRequest = 11;
constexpr int kResult = 12;
constexpr int kChunk = 13;

}  // namespace

void MpiGroup::serve_shape(const std::function<int64_t()>& next_chunk,
                           const std::function<void(const std::vector<uint8_t>&)>& take_result) {
  int32_t told = 0;
  int64_t pending = 0;
  std::vector<uint8_t> bytes;
  while (told < remote_threads_ || pending > 0) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm_, &status);
    Timed timed(seconds_);
    if (status.MPI_TAG == kRequest) {
      char none = 0;
      MPI_Recv(&none, 1, MPI_CHAR, status.MPI_SOURCE, kRequest, comm_, MPI_STATUS_IGNORE);
      const int64_t id = next_chunk();
      if (id < 0) {
        ++told;
      } else {
        ++pending;
        ++chunks_;
      }
      MPI_Send(&id, 1, MPI_INT64_T, status.MPI_SOURCE, kChunk, comm_);
      moved_ += 9;
      continue;
    }
    int count = 0;
    MPI_Get_count(&status, MPI_BYTE, &count);
    bytes.resize(static_cast<size_t>(count));
    MPI_Recv(bytes.data(), count, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, comm_,
             MPI_STATUS_IGNORE);
    moved_ += count;
    if (status.MPI_TAG == kResult) {
      take_result(bytes);
      --pending;
    }
  }
}

int64_t MpiGroup::request_chunk() {
  std::lock_guard<std::mutex> hold(mpi_);
  Timed timed(seconds_);
  char none = 0;
  MPI_Send(&none, 1, MPI_CHAR, 0, kRequest, comm_);
  int64_t id = -1;
  MPI_Recv(&id, 1, MPI_INT64_T, 0, kChunk, comm_, MPI_STATUS_IGNORE);
  moved_ += 9;
  if (id >= 0) ++chunks_;
  return id;
}

void MpiGroup::send_result(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(mpi_);
  Timed timed(seconds_);
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, kResult, comm_);
  moved_ += static_cast<int64_t>(bytes.size());
}

void MpiGroup::broadcast(std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(mpi_);
  Timed timed(seconds_);
  uint64_t size = bytes.size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, comm_);
  bytes.resize(static_cast<size_t>(size));
  MPI_Bcast(bytes.data(), static_cast<int>(size), MPI_BYTE, 0, comm_);
  moved_ += static_cast<int64_t>(size) + 8;
}

}  // namespace boolsplit_mpi
