// Several processes on one search: the interface the fast engine's
// scheduler (search_parallel.cpp) uses to share each shape's chunks with
// other processes (an MPI launcher implements it; the library itself knows
// no transport).
//
// Every process runs the same search on the same data. In each shape the
// root hands out chunk numbers on request and merges the results in chunk
// order with its own; at the end of the shape it sends every process the
// record the next shapes depend on. Results are therefore those of one
// process, bit for bit, for any number of processes and threads.
//
// A process that cannot go on (memory ran out on one of its threads) says
// so with fail(); the root then hands out nothing more, ends the search
// with status 6 after the shape, and the record tells every process to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace boolsplit {

class ProcessGroup {
 public:
  virtual ~ProcessGroup() = default;

  virtual bool is_root() const = 0;

  // Root, during one shape: answers the other processes until each has
  // been told the shape is over (or has failed) and the result of every
  // chunk handed out to a process still there has come back. next_chunk()
  // gives the number of the next chunk (-1 when none is left);
  // take_result() receives a result; lost() is called when a process
  // fails (the search must stop: it cannot be completed).
  virtual void serve_shape(const std::function<int64_t()>& next_chunk,
                           const std::function<void(const std::vector<uint8_t>&)>& take_result,
                           const std::function<void()>& lost) = 0;

  // The other processes, from any of their threads: the number of the next
  // chunk to score (-1 when the shape is over), and a chunk's result.
  virtual int64_t request_chunk() = 0;
  virtual void send_result(const std::vector<uint8_t>& bytes) = 0;
  // The other processes, from any thread: this process cannot complete
  // the search. Afterwards it asks for no chunk and sends no result.
  virtual void fail() = 0;

  // Every process: the root's bytes (root: in; the others: out).
  virtual void broadcast(std::vector<uint8_t>& bytes) = 0;
};

}  // namespace boolsplit
