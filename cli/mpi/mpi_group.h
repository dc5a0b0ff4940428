// The processes of an MPI job as the search's process group: chunk numbers
// asked for and handed out, results sent to the root, the root's record of
// each shape broadcast. All MPI calls of a process go through one lock
// (MPI_THREAD_SERIALIZED is enough).
//
// Every search ends with finish() on every process, whatever happened in
// it and wherever the search of each process stopped: every other process
// tells the root it is done (and whether it failed), the root answers any
// process still asking for chunks with -1, and the root's end marker
// releases the processes waiting for its broadcasts. So no process waits
// for another that has left the search.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "search/process_group.h"

namespace boolsplit_mpi {

class MpiGroup : public boolsplit::ProcessGroup {
 public:
  // fail_after (a test's way to make this process run out of memory): the
  // request for a chunk after this many (each shape makes one at least)
  // throws std::bad_alloc; -1: never.
  MpiGroup(MPI_Comm comm, int rank, int size, int64_t fail_after = -1);

  bool is_root() const override { return rank_ == 0; }
  void serve_shape(const std::function<int64_t()>& next_chunk,
                   const std::function<void(const std::vector<uint8_t>&)>& take_result,
                   const std::function<void()>& lost) override;
  int64_t request_chunk() override;
  void send_result(const std::vector<uint8_t>& bytes) override;
  void broadcast(std::vector<uint8_t>& bytes) override;
  void fail() override;

  // Every process, after its search (failed: the search of this process
  // ended with status 6). Returns, on the root, the rank whose failure
  // ended the search (0: the root's own), -1 when none failed; -1
  // elsewhere.
  int finish(bool failed);

  // Bytes sent and received by this process (the root's figures include
  // every exchange of the search), the seconds its MPI calls took (the
  // root's wait for the next message not counted) and the chunks it
  // scored for the root or handed out.
  int64_t bytes_moved() const { return moved_; }
  double seconds_in_mpi() const { return seconds_; }
  int64_t chunks() const { return chunks_; }

 private:
  // The root: one message from another process, received (`from` is its
  // rank, status from MPI_Probe); false for a request or a result, which
  // the caller receives.
  bool take_notice(const MPI_Status& status);
  void process_gone(size_t from);

  MPI_Comm comm_;
  int rank_;
  int size_;
  int64_t fail_after_;
  std::mutex mpi_;
  int64_t moved_ = 0;
  double seconds_ = 0.0;
  int64_t chunks_ = 0;
  int64_t requests_ = 0;
  // the other processes
  bool shape_over_ = false;  // told -1 in this shape
  bool failed_ = false;      // the root has been told of a failure: nothing more is sent
  bool ended_ = false;       // the root's end marker has come
  char failure_byte_ = 0;
  int32_t end_flag_ = 0;
  MPI_Request failure_send_ = MPI_REQUEST_NULL;
  // the root, per process: done with the search (its end message read),
  // failed during the search (before the root's was over), failed after
  std::vector<char> gone_;
  std::vector<char> lost_;
  std::vector<char> lost_late_;
  bool serving_over_ = false;  // the last shape served; the others wait for its record
  bool any_lost_ = false;
  std::function<void()> lost_now_;
};

}  // namespace boolsplit_mpi
