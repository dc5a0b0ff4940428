// The result of a search behind the boolsplit_result handle: every output
// of dolum_, the 64-bit counts and the best expression of every model
// size. search_api.cpp writes it; search_results.cpp reads it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boolsplit_search.h"

struct boolsplit_result {
  int32_t status = 6;
  std::string message;
  int32_t lst1[BOOLSPLIT_LIST_LEN];
  int32_t lst0[BOOLSPLIT_LIST_LEN];
  float hx[BOOLSPLIT_MAX_MODEL];
  float hy[BOOLSPLIT_MAX_MODEL];
  int32_t hist32[BOOLSPLIT_HIST_LEN];
  int64_t hist[BOOLSPLIT_HIST_LEN];
  int32_t ichos = 0;
  float pen = 0.0f;
  float best = 0.0f;
  float binw = 0.0f;
  int32_t ncand = 0;
  int64_t candidates = 0;
  int64_t floor_passes = -1;  // passes that met the floors
  int32_t steps = 0;
  int64_t step_candidates[BOOLSPLIT_MAX_STEPS];
  int32_t nhull = 0;
  // status 2: the best single-predictor score that meets the floors (the
  // search's best holds it only less the penalty, and not below 0)
  float single_best = 0.0f;
  // the best of each model size 1..20 (index 0 unused)
  bool has_size[BOOLSPLIT_MAX_MODEL + 1];
  float size_score[BOOLSPLIT_MAX_MODEL + 1];
  std::vector<int32_t> size_lst1[BOOLSPLIT_MAX_MODEL + 1];
  std::vector<int32_t> size_lst0[BOOLSPLIT_MAX_MODEL + 1];
};
