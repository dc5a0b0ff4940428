// The call of dolum_.
//
// Inputs: SearchData (x n x nv [+1], y n, wt n) and SearchSettings.
// Returns: SearchOutcome with every output of the search.
// Work: the output buffers of the call, pre-filled with -1 so that what the
// library wrote can be told from what it left alone.
#include "search_call.h"

#include <chrono>

namespace boolsplit_cli {
namespace {

void read_hull(SearchOutcome& out) {
  // The hull's sizes rise from 1; the first entry that does not marks its end.
  for (size_t i = 0; i < out.hx.size(); ++i) {
    const float x = out.hx[i];
    if (x < 1.0f || (i > 0 && x <= out.hx[i - 1])) break;
    HullPoint p;
    p.size = static_cast<int32_t>(x);
    p.score = out.hy[i];
    p.penalised = static_cast<float>(static_cast<double>(p.score) -
                                     static_cast<double>(out.penalty) * p.size);
    p.chosen = p.size == out.chosen_size;
    out.hull.push_back(p);
  }
}

}  // namespace

SearchOutcome run_search(SearchData& data, const SearchSettings& settings) {
  SearchOutcome out;
  out.lst1.assign(BOOLSPLIT_LIST_LEN, -1);
  out.lst0.assign(BOOLSPLIT_LIST_LEN, -1);
  out.hx.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hy.assign(BOOLSPLIT_MAX_MODEL, -1.0f);
  out.hist.assign(BOOLSPLIT_HIST_LEN, 0);

  int32_t n = data.n;
  int32_t nv = data.nv;
  int32_t nwork = static_cast<int32_t>((int64_t{n} - 1) * (int64_t{nv} + BOOLSPLIT_ROW_PAD) + nv);
  if (nwork < 1) nwork = 1;
  int32_t ichos = 0;
  float pen = settings.penalty;
  int32_t ierr = -1;
  int32_t ncand = 0;
  int32_t mxterm = settings.max_terms;
  std::vector<int32_t> mxsize = settings.max_sizes;
  float best = 0.0f;
  float binw = 0.0f;
  float texp = settings.balance;
  int32_t isurv = data.mode == Mode::survival ? 1 : 0;

  const auto start = std::chrono::steady_clock::now();
  dolum_(data.x.data(), data.y.data(), data.wt.data(), &n, &nv, &nwork, out.lst1.data(),
         out.lst0.data(), out.hx.data(), out.hy.data(), &ichos, &pen, &ierr, &ncand, &mxterm,
         mxsize.data(), &best, out.hist.data(), &binw, &texp, &isurv);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  out.status = ierr;
  out.chosen_size = ichos;
  out.penalty = pen;
  out.best = best;
  out.bin_width = binw;
  out.candidates = ncand;
  if (out.has_results()) read_hull(out);
  return out;
}

std::string status_text(int32_t status) {
  switch (status) {
    case 0: return "converged: two successive steps gave the same best expression";
    case 1: return "stopped after the eleventh step without converging";
    case 2: return "the penalty is too large: no single predictor keeps a positive score";
    case 3: return "finished, but a transposition failed for some candidate (that pass was skipped)";
    case 4: return "finished, but an expansion failed for some candidate";
    case 5: return "the library rejected the arguments (shape limits, work size or too many "
                   "predictors for the term sizes)";
    case 6: return "the library could not allocate its work arrays";
    default: return "unknown status " + std::to_string(status);
  }
}

}  // namespace boolsplit_cli
