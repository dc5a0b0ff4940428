// The processes of an MPI job as the search's process group: chunk numbers
// asked for and handed out, results sent to the root, the root's record of
// each shape broadcast. All MPI calls of a process go through one lock
// (MPI_THREAD_SERIALIZED is enough).
#pragma once

#include <mpi.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "search/process_group.h"

namespace boolsplit_mpi {

class MpiGroup : public boolsplit::ProcessGroup {
 public:
  // remote_threads: the threads of all processes but the root (the root
  // needs it to know when a shape is over everywhere).
  MpiGroup(MPI_Comm comm, int rank, int32_t remote_threads)
      : comm_(comm), rank_(rank), remote_threads_(remote_threads) {}

  bool is_root() const override { return rank_ == 0; }
  void serve_shape(const std::function<int64_t()>& next_chunk,
                   const std::function<void(const std::vector<uint8_t>&)>& take_result) override;
  int64_t request_chunk() override;
  void send_result(const std::vector<uint8_t>& bytes) override;
  void broadcast(std::vector<uint8_t>& bytes) override;

  // Bytes sent and received by this process (the root's figures include
  // every exchange of the search), the seconds its MPI calls took (the
  // root's wait for the next message not counted) and the chunks it
  // scored for the root or handed out.
  int64_t bytes_moved() const { return moved_; }
  double seconds_in_mpi() const { return seconds_; }
  int64_t chunks() const { return chunks_; }

 private:
  MPI_Comm comm_;
  int rank_;
  int32_t remote_threads_;
  std::mutex mpi_;
  int64_t moved_ = 0;
  double seconds_ = 0.0;
  int64_t chunks_ = 0;
};

}  // namespace boolsplit_mpi
