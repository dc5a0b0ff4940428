// Everything one search keeps between candidates: the per-size bests, the
// running and previous best, the definitions of the derived variable and
// the scalars of the loop. Each search owns one (SearchContext) and resets
// what it reads (begin_search) before reading it.
#pragma once

#include <cstdint>

#include "algebra/identity.h"
#include "core/capacity.h"
#include "search/search_frame.h"
#include "core/term_list.h"
#include "scoring/score_filter.h"

namespace boolsplit {

// One definition set (literal value 0 or 1): column j (1-based) holds the
// definition made at the end of step j. Term t's size of column j is at
// sizes[(j-1) + 10(t-1)], member m at members[(j-1) + 10(m-1)].
struct DefinitionSet {
  int32_t counts[kMaxDefs];
  int32_t sizes[kMaxDefs * kMaxTerms];
  int32_t members[kMaxDefs * kMaxMembers];
};

struct BestRecord {
  int32_t lit = 0;
  TermList expr;
  TermList trans;
};

struct SearchState {
  // per-size bests, index s = 1..kMaxModel (index 0 unused)
  float size_score[kSizeSlots + 1];
  int32_t size_lit[kMaxModel + 1];
  TermList size_expr[kMaxModel + 1];
  TermList size_trans[kMaxModel + 1];
  int32_t maxsize = 0;

  BestRecord running;
  bool has_previous = false;  // the previous best starts with no literal value
  int32_t previous_lit = 0;
  TermList previous_expr;

  DefinitionSet defs[2];  // by literal value

  // read by every thread while a shape is scored (written only between
  // shapes) ...
  float working_pen = 0.0f;
  int32_t step = 1;
  // ... and kept off the cache line of what the merges of a shape write
  alignas(64) int32_t nsingle = 0;
  int32_t nlogrank = 0;
  int64_t candidates = 0;  // passes scored, not capped like ncand
  int64_t step_candidates[kMaxSteps];  // passes scored in each step
  int64_t hist64[kHistLen];            // the histogram, not capped like hist
  int32_t nhull = 0;                   // hull points of the selection
  bool stopped = false;                // the search was cancelled (or memory ran out on a thread)
  // The floors in force (the frame's; in a process group the root's, sent
  // before the first shape) and the passes scored that met them.
  Floors floors;
  int64_t floor_passes = 0;
  // How the passes were scored: the filter's decisions and the ordered
  // kernels' passes, summed over the search's threads (tests read them).
  FilterCounts filter;
};

// Outcome of one scored pass: what it names (expanded, shifted numbering)
// and its weighted score, unrounded.
struct ScoredPass {
  int32_t lit;
  int32_t size;             // model size
  double value;             // score after the balance weight, unrounded
  const TermList* expr;
  const TermList* trans;
  bool single_variable;     // a candidate of shape (1) in step 1
  bool meets_floors;        // its groups meet the search's floors (Floors::met)
};

void begin_search(SearchState& st, const SearchArgs& args);
// Per-size best, ncand, histogram or single-variable list, running best:
// the three parts below, in this order. A pass below the floors is counted
// (ncand, the histogram, the single-variable list) like any other, but
// takes no place.
void record_pass(SearchState& st, const SearchArgs& args, PerCallArrays& arrays,
                 const ScoredPass& pass);
// A higher score than the best of its size (the first of equal scores
// stays), of a pass that meets the floors. True when the pass took the
// place.
bool record_size_best(SearchState& st, const ScoredPass& pass);
// ncand and the step's count; the single-variable list (step 1, shape
// (1)) or the histogram.
void count_pass(SearchState& st, const SearchArgs& args, PerCallArrays& arrays,
                const ScoredPass& pass);
// A penalised score at least the best so far (the later of equal ones
// wins), of a pass that meets the floors. True when the pass took the
// place.
bool record_running_best(SearchState& st, const SearchArgs& args, const ScoredPass& pass);
double penalised_value(const SearchState& st, const ScoredPass& pass);
double penalised_value(float working_pen, const ScoredPass& pass);
// Adds 1 unless the counter is at the largest 32-bit value.
void count_one(int32_t& counter);
// After the single variables of step 1: bin width and penalty, from the
// running best (the best single variable that meets the floors). False
// when the given penalty is too large (status 2 has been set).
bool calibrate(SearchState& st, const SearchArgs& args);
// End of a step (the used flags for the identity test). True when the
// search goes on with the next step.
bool finish_step(SearchState& st, UsedFlags& used, const SearchArgs& args,
                 PerCallArrays& arrays);
// Hull, penalised choice, output lists, penalty, single-variable bins.
void select_model(SearchState& st, const SearchArgs& args, PerCallArrays& arrays);

}  // namespace boolsplit
