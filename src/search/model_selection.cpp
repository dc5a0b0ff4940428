// Final selection of a completed search: the upper convex hull of (model
// size, best score of that size), the hull point with the highest penalised
// score, the chosen model's two output lists, the penalty used and the
// single-variable scores binned into the histogram's size-1 column.
//
// Inputs: the search's state (per-size bests, maxsize, running best, working
// penalty), binw, the per-call single-variable scores.
// Writes: hx, hy (one entry per hull point), best, ichos (only when a point
// is chosen), lst1, lst0, pen, hist.
// Work arrays: the sizes and indices of at most 20 hull points.
#include <algorithm>

#include "search/search_state.h"
#include "boolsplit.h"
#include "search/small_routines.h"

// hull_ and upper_hull: upper convex hull of points (size, score).
// Inputs: sizes (npts integers, increasing), scores (npts floats), npts.
// Outputs: hullx, hully, hullidx (one entry per hull point: the size as a
// float, the score, the 1-based point index) and their number (nhull).
// npts <= 0: no hull point and nothing written.
// Work arrays: none.
//
// From the current hull point c the later points j are scanned in order
// with a running slope starting at 0; j is chosen when its slope
// (y(j) - y(c)) / (x(j) - x(c)), formed in double precision, exceeds the
// running slope by more than the float 1e-20, so of equal slopes the first
// is chosen and a slope of 0 or less never is. No choice ends the hull.
// A point whose size is not above the current one's is passed over.

namespace boolsplit {
namespace {

constexpr double kSlopeRise = static_cast<double>(1e-20f);

// The point after `current` that continues the hull, or -1.
int32_t next_hull_point(const int32_t* sizes, const float* scores, int32_t npts,
                        int32_t current) {
  const double xc = static_cast<double>(sizes[current]);
  const double yc = static_cast<double>(scores[current]);
  double running = 0.0;
  int32_t chosen = -1;
  for (int32_t j = current + 1; j < npts; ++j) {
    const double dx = static_cast<double>(sizes[j]) - xc;
    if (!(dx > 0.0)) continue;
    const double slope = (static_cast<double>(scores[j]) - yc) / dx;
    if (slope - running > kSlopeRise) {
      chosen = j;
      running = slope;
    }
  }
  return chosen;
}

}  // namespace

int32_t upper_hull(const int32_t* sizes, const float* scores, int32_t npts, float* hullx,
                   float* hully, int32_t* hullidx) {
  int32_t count = 0;
  for (int32_t c = (npts > 0) ? 0 : -1; c >= 0; c = next_hull_point(sizes, scores, npts, c)) {
    hullx[count] = static_cast<float>(sizes[c]);
    hully[count] = scores[c];
    hullidx[count] = c + 1;
    ++count;
  }
  return count;
}

}  // namespace boolsplit

extern "C" BOOLSPLIT_API void hull_(int32_t* sizes, float* scores, int32_t* npts, float* hullx,
                                    float* hully, int32_t* nhull, int32_t* hullidx) {
  *nhull = boolsplit::upper_hull(sizes, scores, *npts, hullx, hully, hullidx);
}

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
  st.nhull = nhull;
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
