// MpiGroup (see mpi_group.h). Messages to the root carry a tag: a request
// for a chunk (no payload), a result (its bytes), a failure (no payload)
// or the end of a process's search (whether it failed); the root answers
// a request with the chunk's number, -1 when the shape is over. A
// broadcast is its size, then its bytes; the size kOver instead is the
// root's end of the search. Every other process sends one end message per
// search and at most one failure before it, both without waiting (the
// root may be in a broadcast when they leave).
#include "mpi/mpi_group.h"

#include <chrono>
#include <new>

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
constexpr int kFailed = 14;
constexpr int kEnd = 15;
constexpr uint64_t kOver = ~uint64_t{0};

}  // namespace

MpiGroup::MpiGroup(MPI_Comm comm, int rank, int size, int64_t fail_after)
    : comm_(comm),
      rank_(rank),
      size_(size),
      fail_after_(fail_after),
      gone_(static_cast<size_t>(size), 0),
      lost_(static_cast<size_t>(size), 0),
      lost_late_(static_cast<size_t>(size), 0) {}

bool MpiGroup::take_notice(const MPI_Status& status) {
  const auto from = static_cast<size_t>(status.MPI_SOURCE);
  bool failed = false;
  if (status.MPI_TAG == kFailed) {
    char none = 0;
    MPI_Recv(&none, 1, MPI_CHAR, status.MPI_SOURCE, kFailed, comm_, MPI_STATUS_IGNORE);
    moved_ += 1;
    failed = true;
  } else if (status.MPI_TAG == kEnd) {
    int32_t flag = 0;
    MPI_Recv(&flag, 1, MPI_INT32_T, status.MPI_SOURCE, kEnd, comm_, MPI_STATUS_IGNORE);
    moved_ += 4;
    gone_[from] = 1;
    // A process whose search is over while the root's is not cannot take
    // part in it any more: as good as failed.
    failed = flag != 0 || lost_now_ != nullptr;
  } else {
    return false;
  }
  if (failed) {
    if (ended_) {
      lost_late_[from] = 1;
    } else {
      lost_[from] = 1;
      if (!any_lost_ && lost_now_ != nullptr) lost_now_();
      any_lost_ = true;
    }
  }
  return true;
}

void MpiGroup::serve_shape(const std::function<int64_t()>& next_chunk,
                           const std::function<void(const std::vector<uint8_t>&)>& take_result,
                           const std::function<void()>& lost) {
  lost_now_ = lost;
  // Per process: still to be told the shape is over, and chunks handed out
  // whose results have not come back.
  std::vector<char> open(static_cast<size_t>(size_), 0);
  std::vector<int64_t> pending(static_cast<size_t>(size_), 0);
  int32_t open_count = 0;
  int64_t pending_count = 0;
  for (int r = 1; r < size_; ++r) {
    const auto at = static_cast<size_t>(r);
    if (gone_[at] == 0 && lost_[at] == 0) {
      open[at] = 1;
      ++open_count;
    }
  }
  std::vector<uint8_t> bytes;
  while (open_count > 0 || pending_count > 0) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm_, &status);
    Timed timed(seconds_);
    const auto from = static_cast<size_t>(status.MPI_SOURCE);
    if (take_notice(status)) {
      if (gone_[from] != 0 || lost_[from] != 0) {
        // Nothing more comes from that process in this search: what it
        // was handed out is not waited for.
        if (open[from] != 0) --open_count;
        open[from] = 0;
        pending_count -= pending[from];
        pending[from] = 0;
      }
      continue;
    }
    if (status.MPI_TAG == kRequest) {
      char none = 0;
      MPI_Recv(&none, 1, MPI_CHAR, status.MPI_SOURCE, kRequest, comm_, MPI_STATUS_IGNORE);
      const int64_t id = any_lost_ || open[from] == 0 ? -1 : next_chunk();
      if (id < 0) {
        if (open[from] != 0) --open_count;
        open[from] = 0;
      } else {
        ++pending[from];
        ++pending_count;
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
    if (status.MPI_TAG == kResult && pending[from] > 0) {
      take_result(bytes);
      --pending[from];
      --pending_count;
    }
  }
  lost_now_ = nullptr;
  serving_over_ = true;
}

int64_t MpiGroup::request_chunk() {
  std::lock_guard<std::mutex> hold(mpi_);
  if (failed_ || ended_ || shape_over_) return -1;
  if (fail_after_ >= 0 && requests_ >= fail_after_) throw std::bad_alloc();
  ++requests_;
  Timed timed(seconds_);
  char none = 0;
  MPI_Send(&none, 1, MPI_CHAR, 0, kRequest, comm_);
  int64_t id = -1;
  MPI_Recv(&id, 1, MPI_INT64_T, 0, kChunk, comm_, MPI_STATUS_IGNORE);
  moved_ += 9;
  if (id >= 0) {
    ++chunks_;
  } else {
    shape_over_ = true;
  }
  return id;
}

void MpiGroup::send_result(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(mpi_);
  if (failed_ || ended_) return;
  Timed timed(seconds_);
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, kResult, comm_);
  moved_ += static_cast<int64_t>(bytes.size());
}

void MpiGroup::fail() {
  std::lock_guard<std::mutex> hold(mpi_);
  if (rank_ == 0 || failed_ || ended_) return;
  failed_ = true;
  MPI_Isend(&failure_byte_, 1, MPI_CHAR, 0, kFailed, comm_, &failure_send_);
  moved_ += 1;
}

void MpiGroup::broadcast(std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(mpi_);
  if (ended_) {
    bytes.clear();
    return;
  }
  Timed timed(seconds_);
  uint64_t size = bytes.size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, comm_);
  moved_ += 8;
  shape_over_ = false;
  serving_over_ = false;
  if (size == kOver) {
    ended_ = true;
    bytes.clear();
    return;
  }
  bytes.resize(static_cast<size_t>(size));
  MPI_Bcast(bytes.data(), static_cast<int>(size), MPI_BYTE, 0, comm_);
  moved_ += static_cast<int64_t>(size);
}

int MpiGroup::finish(bool failed) {
  if (rank_ != 0) {
    MPI_Request end_send = MPI_REQUEST_NULL;
    {
      std::lock_guard<std::mutex> hold(mpi_);
      end_flag_ = failed || failed_ ? 1 : 0;
      MPI_Isend(&end_flag_, 1, MPI_INT32_T, 0, kEnd, comm_, &end_send);
      moved_ += 4;
      failed_ = true;
    }
    // A process that left the search early still takes the root's
    // broadcasts, up to its end marker.
    std::vector<uint8_t> bytes;
    while (!ended_) broadcast(bytes);
    MPI_Wait(&end_send, MPI_STATUS_IGNORE);
    MPI_Wait(&failure_send_, MPI_STATUS_IGNORE);
    return -1;
  }
  // The other processes may be in a shape the root has not served (its
  // search ended early): each is answered -1 until it is told, or done.
  if (!serving_over_) {
    serve_shape([] { return int64_t{-1}; }, [](const std::vector<uint8_t>&) {}, nullptr);
  }
  {
    std::lock_guard<std::mutex> hold(mpi_);
    uint64_t over = kOver;
    MPI_Bcast(&over, 1, MPI_UINT64_T, 0, comm_);
    moved_ += 8;
    ended_ = true;
  }
  // Every process's end message (and a failure it sent before it).
  for (int r = 1; r < size_; ++r) {
    while (gone_[static_cast<size_t>(r)] == 0) {
      MPI_Status status;
      MPI_Probe(r, MPI_ANY_TAG, comm_, &status);
      if (take_notice(status)) continue;
      int count = 0;
      MPI_Get_count(&status, MPI_BYTE, &count);
      std::vector<uint8_t> stray(static_cast<size_t>(count));
      MPI_Recv(stray.data(), count, MPI_BYTE, r, status.MPI_TAG, comm_, MPI_STATUS_IGNORE);
    }
  }
  // A failure during the search is its cause; then the root's own; then a
  // process that failed after its part of the search was done.
  for (int r = 1; r < size_; ++r) {
    if (lost_[static_cast<size_t>(r)] != 0) return r;
  }
  if (failed) return 0;
  for (int r = 1; r < size_; ++r) {
    if (lost_late_[static_cast<size_t>(r)] != 0) return r;
  }
  return -1;
}

}  // namespace boolsplit_mpi
