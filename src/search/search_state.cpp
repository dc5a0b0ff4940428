// The bookkeeping of the search that both the candidate loop and the final
// selection rely on: start of a search, the record of every scored pass,
// the calibration after the single variables, the end of a step.
//
// Inputs: the frame (SearchArgs) and per-call arrays; the search's state.
// Writes: best, ncand, hist, binw, ierr (statuses 1 and 2), the per-call
// single-variable scores and derived-variable map.
#include "search/search_state.h"

#include <algorithm>
#include <cmath>

#include "boolsplit.h"

namespace boolsplit {

// Holds the bests, counts and derived definitions that one step of the search hands to the next,
// all reset here before the first pass. Each scored pass competes twice: by raw value among passes
// of its size, and by value less a size penalty for the running best. After the single variables,
// the running best sets the bin width that later histogram counts divide by. At the end of a step
// it is compared with the previous step's best, and either the search ends or it becomes a new
// definition.
void begin_search(SearchState& st, const SearchArgs& args) {
  std::fill(st.size_score, st.size_score + kSizeSlots + 1, 0.0f);
  std::fill(st.size_lit, st.size_lit + kMaxModel + 1, 0);
  for (int32_t s = 0; s <= kMaxModel; ++s) {
    st.size_expr[s].count = st.size_expr[s].total = 0;
    st.size_trans[s].count = st.size_trans[s].total = 0;
  }
  st.maxsize = 0;
  st.running.lit = 0;
  st.running.expr.count = st.running.expr.total = 0;
  st.running.trans.count = st.running.trans.total = 0;
  st.has_previous = false;
  st.previous_lit = 0;
  st.previous_expr.count = st.previous_expr.total = 0;
  for (auto& set : st.defs) std::fill(set.counts, set.counts + kMaxDefs, 0);
  // A negative penalty asks calibrate to derive one; until then passes compete unpenalised.
  st.working_pen = (*args.pen >= 0.0f) ? *args.pen : 0.0f;
  st.step = 1;
  st.nsingle = 0;
  st.nlogrank = 0;
  st.candidates = 0;
  std::fill(st.step_candidates, st.step_candidates + kMaxSteps, int64_t{0});
  std::fill(st.hist64, st.hist64 + kHistLen, int64_t{0});
  st.nhull = 0;
  st.stopped = false;
  st.floors = args.floors;
  // Outside survival mode the event floor is dropped whatever the caller passed, so only group
  // weights are tested.
  if (!args.survival) st.floors.min_events = 0;
  st.floor_passes = 0;
  st.filter = FilterCounts{};
}

// Counts stop at the largest 32-bit value instead of wrapping.
void count_one(int32_t& counter) {
  if (counter < kInt32Max) counter += 1;
}


bool record_size_best(SearchState& st, const ScoredPass& pass) {
  const int32_t s = pass.size;
  // The negated comparison also refuses NaN. Scores start at 0, so a value must be positive to
  // enter. Size has no upper check here; callers must keep it within kMaxModel.
  if (!pass.meets_floors || s < 1 || !(pass.value > double{st.size_score[s]})) return false;
  st.size_score[s] = static_cast<float>(pass.value);
  st.size_lit[s] = pass.lit;
  assign_list(st.size_expr[s], *pass.expr);
  assign_list(st.size_trans[s], *pass.trans);
  st.maxsize = std::max(st.maxsize, s);
  return true;
}

void count_pass(SearchState& st, const SearchArgs& args, PerCallArrays& arrays,
                const ScoredPass& pass) {
  count_one(*args.ncand);
  st.candidates += 1;
  st.step_candidates[st.step - 1] += 1;
  if (pass.meets_floors) st.floor_passes += 1;
  if (pass.single_variable) {
    // Scores are stored in arrival order, so the slot identifies the variable only if passes
    // arrive in walk order.
    if (st.nsingle < args.nv) arrays.single_scores[st.nsingle++] = static_cast<float>(pass.value);
  } else if (pass.size >= 1 && pass.size <= kMaxModel) {
    // Each size owns a block of kHistBins counters: bin 3 of size 2 lands at index kHistBins + 2.
    const int32_t at = histogram_bin(pass.value, *args.binw) - 1 + kHistBins * (pass.size - 1);
    count_one(args.hist[at]);
    st.hist64[at] += 1;
  }
}

double penalised_value(float working_pen, const ScoredPass& pass) {
  return pass.value - static_cast<double>(pass.size) * double{working_pen};
}

double penalised_value(const SearchState& st, const ScoredPass& pass) {
  return penalised_value(st.working_pen, pass);
}

bool record_running_best(SearchState& st, const SearchArgs& args, const ScoredPass& pass) {
  if (!pass.meets_floors) return false;
  const double penalised = penalised_value(st, pass);
  // A tie replaces the holder, unlike in record_size_best, so the order in which passes are
  // recorded decides the result.
  if (!(penalised >= double{*args.best})) return false;
  *args.best = static_cast<float>(penalised);
  st.running.lit = pass.lit;
  assign_list(st.running.expr, *pass.expr);
  assign_list(st.running.trans, *pass.trans);
  return true;
}

void record_pass(SearchState& st, const SearchArgs& args, PerCallArrays& arrays,
                 const ScoredPass& pass) {
  record_size_best(st, pass);
  count_pass(st, args, arrays, pass);
  record_running_best(st, args, pass);
}

bool calibrate(SearchState& st, const SearchArgs& args) {
  *args.binw = *args.best / 20.0f;
  if (*args.pen < 0.0f) {
    // Best was recorded with penalty 0, so one penalty comes off it, as a size 1 pass pays: best
    // 12 with penalty 3 becomes 9.
    const double product = double{BOOLSPLIT_AUTO_PENALTY_FACTOR} * double{*args.best};
    st.working_pen = static_cast<float>(product);
    *args.best = static_cast<float>(double{*args.best} - product);
    return true;
  }
  if (*args.best - st.working_pen < 0.0f) {
    *args.ierr = 2;
    return false;
  }
  return true;
}

// Column `col` (1-based) of a definition set takes a list.
static void store_definition(DefinitionSet& set, int32_t col, const TermList& list) {
  // Definitions are interleaved: item t of column col sits at (col - 1) + kMaxDefs * t.
  const int32_t j = col - 1;
  set.counts[j] = list.count;
  for (int32_t t = 0; t < list.count; ++t) set.sizes[j + kMaxDefs * t] = list.sizes[t];
  for (int32_t m = 0; m < list.total; ++m) set.members[j + kMaxDefs * m] = list.members[m];
}

static bool converged(SearchState& st, UsedFlags& used) {
  // A different lit counts as a change without comparing the lists.
  if (!st.has_previous || st.previous_lit != st.running.lit) return false;
  return same_expression(used, st.running.lit, st.running.expr.count, st.running.expr.sizes,
                         st.running.expr.members, st.previous_lit, st.previous_expr.count,
                         st.previous_expr.sizes, st.previous_expr.members);
}

bool finish_step(SearchState& st, UsedFlags& used, const SearchArgs& args,
                 PerCallArrays& arrays) {
  if (converged(st, used)) return false;
  // Tested after convergence, so a last permitted step that converges ends without status 1.
  if (st.step >= kMaxSteps) {
    *args.ierr = 1;
    return false;
  }
  const BestRecord& rb = st.running;
  // The two lists swap places when lit is 1.
  store_definition(st.defs[0], st.step, rb.lit == 0 ? rb.expr : rb.trans);
  store_definition(st.defs[1], st.step, rb.lit == 0 ? rb.trans : rb.expr);
  // Records the column just stored, so it must precede the step increment.
  if (int64_t{args.nv} + 2 >= 1) arrays.map[args.nv + 1] = st.step;
  st.has_previous = true;
  st.previous_lit = rb.lit;
  assign_list(st.previous_expr, rb.expr);
  st.step += 1;
  return true;
}

}  // namespace boolsplit
