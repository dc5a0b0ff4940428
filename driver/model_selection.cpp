// Final selection of a completed search: the upper convex hull of (model
// size, best score of that size), the hull point with the highest penalised
// score, the chosen model's two output lists, the penalty used and the
// single-variable scores binned into the histogram's size-1 column.
//
// Inputs: the static state (per-size bests, maxsize, running best, working
// penalty), binw, the per-call single-variable scores.
// Writes: hx, hy (one entry per hull point), best, ichos (only when a point
// is chosen), lst1, lst0, pen, hist.
// Work arrays: the sizes and indices of at most 20 hull points.
#include <algorithm>

#include "driver/search_state.h"
#include "driver/small_routines.h"

namespace boolsplit {

// Hull point sizes (1-based sizes), returns their number.
static int32_t hull_of_size_bests(const SearchState& st, const SearchArgs& args,
                                  int32_t* hull_sizes) {
  const int32_t points = std::max(st.maxsize, 1);
  int32_t sizes[kMaxModel];
  for (int32_t s = 0; s < points; ++s) sizes[s] = s + 1;
  int32_t index[kMaxModel];
  const int32_t nhull = upper_hull(sizes, st.size_score + 1, points, args.hx, args.hy, index);
  std::copy(index, index + nhull, hull_sizes);
  return nhull;
}

// Size of the hull point with the highest penalised score above 0, or 0.
static int32_t penalised_choice(const SearchState& st, const SearchArgs& args,
                                const int32_t* hull_sizes, int32_t nhull) {
  *args.best = 0.0f;
  double highest = 0.0;
  int32_t chosen = 0;
  for (int32_t h = 0; h < nhull; ++h) {
    const double v = double{args.hy[h]} - double{st.working_pen} * double{args.hx[h]};
    if (v > highest) {
      highest = v;
      *args.best = static_cast<float>(v);
      chosen = hull_sizes[h];
    }
  }
  return chosen;
}

static void write_lists(const SearchArgs& args, int32_t lit, const TermList& expr,
                        const TermList& trans) {
  const TermList& ones = (lit == 1) ? expr : trans;
  const TermList& zeros = (lit == 1) ? trans : expr;
  write_output_list(args.lst1, ones.count, ones.sizes, ones.members);
  write_output_list(args.lst0, zeros.count, zeros.sizes, zeros.members);
}

static void bin_single_variables(const SearchState& st, const SearchArgs& args,
                                 const PerCallArrays& arrays) {
  for (int32_t i = 0; i < st.nsingle; ++i) {
    args.hist[histogram_bin(arrays.single_scores[i], *args.binw) - 1] += 1;
  }
}

void select_model(SearchState& st, const SearchArgs& args, PerCallArrays& arrays) {
  int32_t hull_sizes[kMaxModel];
  const int32_t nhull = hull_of_size_bests(st, args, hull_sizes);
  const int32_t chosen = penalised_choice(st, args, hull_sizes, nhull);
  if (chosen >= 1) {
    *args.ichos = chosen;
    write_lists(args, st.size_lit[chosen], st.size_expr[chosen], st.size_trans[chosen]);
  } else {
    write_lists(args, st.running.lit, st.running.expr, st.running.trans);
  }
  *args.pen = st.working_pen;
  bin_single_variables(st, args, arrays);
}

}  // namespace boolsplit
