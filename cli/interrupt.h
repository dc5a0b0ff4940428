// Ctrl-C (SIGINT). While the fit runs it asks the fit to stop: the
// handler sets the cancel flag the library polls, the search returns
// status 7 and the tool exits with status 130 without printing a report;
// in the validation run (after the whole-data search) the tool reports
// the whole-data search, says how far the run came and exits with 130.
// At any other time the tool stops at once with status 130.
#pragma once

#include <cstdint>

namespace boolsplit_cli {

// The exit status after an interrupt (128 + SIGINT).
constexpr int kInterrupted = 130;

// Installs the handler, unless SIGINT is ignored (as it is for a
// background job started with nohup), which it then stays.
void catch_interrupts();

// The flag the handler sets, for boolsplit_options.cancel.
const int32_t* interrupt_flag();

// True once SIGINT has arrived.
bool interrupted();

// Marks the span of the search: within it an interrupt only sets the flag.
class SearchSpan {
 public:
  SearchSpan();
  ~SearchSpan();
  SearchSpan(const SearchSpan&) = delete;
  SearchSpan& operator=(const SearchSpan&) = delete;
};

}  // namespace boolsplit_cli
