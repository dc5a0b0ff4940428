// The call of the library's search: the settings of one search, how it
// runs (progress, cancellation), every output it returns, and the call
// itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit.h"
#include "boolsplit_search.h"
#include "column_selection.h"

namespace boolsplit_cli {

struct SearchSettings {
  int32_t max_terms = 2;                 // mxterm, 1..10
  std::vector<int32_t> max_sizes{3, 1};  // mxsize, max_terms entries, non-increasing, >= 1
  float penalty = -1.0f;                 // pen; negative: the library's automatic penalty
  float balance = 0.0f;                  // texp, exponent of the (p(1-p))^t weight
  int32_t threads = 0;                   // 0: every core
};

// How a search runs besides its threads; none of it changes the results.
struct SearchRun {
  const int32_t* cancel = nullptr;  // set nonzero (atomically) to stop the search
  bool show_progress = false;       // the progress line, when standard error is a terminal
};

// Scores and the penalty are in the caller's units: the search's floats
// divided by the response's score factor (exactly the floats for ordinary
// data, whose factor is 1).
struct HullPoint {
  int32_t size = 0;
  double score = 0.0;
  double penalised = 0.0;  // score - penalty x size, rounded as the search rounds it
  bool chosen = false;
};

struct SearchOutcome {
  int32_t status = -1;  // ierr; 7 (BOOLSPLIT_STATUS_CANCELLED) when stopped
  std::vector<int32_t> lst1, lst0;  // BOOLSPLIT_LIST_LEN each, unwritten entries -1
  std::vector<float> hx, hy;        // 20 each, unwritten entries -1
  std::vector<HullPoint> hull;      // the points written, in hull order
  int32_t chosen_size = 0;          // ichos; 0 when no hull point has a penalised score above 0
  double penalty = 0.0;             // pen as returned
  double best = 0.0;
  std::vector<int64_t> hist;        // BOOLSPLIT_HIST_LEN, not capped
  double bin_width = 0.0;
  bool split_found = false;         // some hull point scores above 0
  double best_single = 0.0;         // status 2: the best single-predictor score
  int64_t candidates = 0;           // passes scored (ncand, not capped)
  std::string message;              // why the search was refused, in words
  double seconds = 0.0;             // time the call took

  // Histogram count of bin b (1..100) at model size s (1..20).
  int64_t hist_at(int32_t b, int32_t s) const {
    return hist[static_cast<size_t>(b - 1 + BOOLSPLIT_HIST_BINS * (s - 1))];
  }
  // True when the search wrote its results (statuses 0, 1, 3, 4).
  bool has_results() const { return status == 0 || status == 1 || status == 3 || status == 4; }
};

// The data in the compact form of the search interface and the options of
// the settings (every core unless settings.threads says otherwise).
struct SearchInput {
  std::vector<int8_t> x, event;
  boolsplit_data data{};
  boolsplit_options options{};
  SearchInput(const SearchData& data, const SearchSettings& settings);
  SearchInput(const SearchInput&) = delete;
  SearchInput& operator=(const SearchInput&) = delete;
};

// The search the tool runs: boolsplit_search, or a launcher's own that
// shares the work with other processes (boolsplit-mpi).
using SearchFunction = int32_t (*)(const boolsplit_data*, const boolsplit_options*,
                                   boolsplit_result**);
extern SearchFunction search_function;

// Runs one search; the settings must have passed check_search_limits. The
// data are passed as they are (the search only reads them). A penalty given
// is in the caller's units; the outputs are those dolum_ returns for the
// same data and settings, scores in the caller's units.
SearchOutcome run_search(SearchData& data, const SearchSettings& settings, const SearchRun& run);

// The status in words.
std::string status_text(int32_t status);

// Why the library refuses a search of nv predictors under these shape
// limits (status 5), in its own words with the limit it applies ("at most
// 34 predictors with a first term size of 10, not 40"); "" when it does
// not refuse them.
std::string refusal_text(int32_t nv, const SearchSettings& settings);

}  // namespace boolsplit_cli
