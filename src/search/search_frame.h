// The run frame of one search: the caller's arguments, already read once,
// and the six per-call arrays that dolum_ allocates at entry.
#pragma once

#include <cstdint>

#include "scoring/group_totals.h"

namespace boolsplit {

// The floors of a search: a pass whose two groups do not each hold at
// least min_group of weight and, in survival mode, min_events of counted
// events (scoring/group_totals.h) cannot become the best of its size or
// the running best. A floor of 0 or less is off; with both off every pass
// may take a place, as in dolum_.
struct Floors {
  int32_t min_group = 0;
  int32_t min_events = 0;

  bool on() const { return min_group > 0 || min_events > 0; }
  bool met(const GroupTotals& t) const {
    if (min_group > 0 && (t.weight[0] < min_group || t.weight[1] < min_group)) return false;
    if (min_events > 0 && (t.events[0] < min_events || t.events[1] < min_events)) return false;
    return true;
  }
};

struct SearchArgs {
  int32_t* x;         // n x nv column-major, then the event column
  float* y;           // n responses or survival times
  int32_t* wt;        // n weights, handed unchanged to scoring
  int32_t n;
  int32_t nv;
  int32_t nwork;
  int32_t* lst1;      // kListLen
  int32_t* lst0;      // kListLen
  float* hx;          // 20
  float* hy;          // 20
  int32_t* ichos;
  float* pen;
  int32_t* ierr;
  int32_t* ncand;
  int32_t mxterm;     // read once; at most kMaxShape after the check
  int32_t* mxsize;
  float* best;
  int32_t* hist;      // kHistLen
  float* binw;
  float texp;
  bool survival;
  Floors floors;      // off for dolum_; min_events is off in regression
};

// The per-call arrays, in order of allocation, and after them the work
// area an engine may ask for (SearchEngine::work_bytes).
struct PerCallArrays {
  int32_t* events = nullptr;        // n: event column copy (survival)
  int32_t* rowform = nullptr;       // row-form data, stride nv + 10
  float* single_scores = nullptr;   // nv: scores of the single variables
  int32_t* order = nullptr;         // n: observations by time (log-rank)
  int32_t* map = nullptr;           // nv + 2: derived-variable map
  float* times = nullptr;           // n: sorted times (log-rank)
  int64_t rowform_len = 0;          // elements of rowform
  unsigned char* engine_work = nullptr;  // the engine's work area, zeroed
  int64_t engine_work_len = 0;           // its bytes

  // Allocates all six, then engine_bytes of engine work area (none for 0);
  // false when one fails (those already made are released again).
  bool allocate(int32_t n, int32_t nv, int32_t nwork, int64_t engine_bytes = 0);
  // Releases them, the last allocated first. Safe to call twice.
  void release();
  ~PerCallArrays() { release(); }
};


}  // namespace boolsplit
