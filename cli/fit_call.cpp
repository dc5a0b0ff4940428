// The call of boolsplit_fit_run.
//
// Inputs: SearchData (x n x nv bytes, the response, the events, the
// weights, the predictors' names) and the fit's options.
// Returns: the fit.
// Work: the names as C strings for the call; the progress lines.
#include "fit_call.h"

#include <vector>

#include "search_progress.h"

namespace boolsplit_cli {
namespace {

// The progress lines: the search's, the validation run's, the bootstrap's.
struct Progress {
  SearchProgress search;
  RunProgress run;
  RunProgress bootstrap;
  explicit Progress(bool enabled)
      : search(enabled), run(enabled), bootstrap(enabled, "bootstrap: resample") {}

  static int32_t of_search(void* self, int32_t step, int64_t done, int64_t planned) {
    return SearchProgress::report(&static_cast<Progress*>(self)->search, step, done, planned);
  }
  static int32_t of_run(void* self, int32_t search, int32_t searches, double share) {
    return RunProgress::report(&static_cast<Progress*>(self)->run, search, searches, share);
  }
  static int32_t of_bootstrap(void* self, int32_t done, int32_t resamples, double share) {
    return RunProgress::report(&static_cast<Progress*>(self)->bootstrap, done, resamples, share);
  }
};

// The data as the library takes them; names points into data.
boolsplit_fit_data fit_data(const SearchData& data, std::vector<const char*>& names) {
  names.clear();
  names.reserve(data.predictors.size());
  for (const std::string& name : data.predictors) names.push_back(name.c_str());
  const bool survival = data.mode == Mode::survival;
  return boolsplit_fit_data{data.n,
                            data.nv,
                            data.x.data(),
                            data.response.data(),
                            survival ? data.event.data() : nullptr,
                            data.wt.data(),
                            names.data()};
}

}  // namespace

bool estimate_fit(const SearchData& data, boolsplit_fit_options options, const int32_t* cancel,
                  boolsplit_estimate& estimate) {
  std::vector<const char*> names;
  const boolsplit_fit_data in = fit_data(data, names);
  options.cancel = cancel;
  options.progress = nullptr;
  options.run_progress = nullptr;
  options.bootstrap_progress = nullptr;
  return boolsplit_fit_estimate(&in, &options, &estimate, nullptr, 0) == 0;
}

Fit run_fit(const SearchData& data, boolsplit_fit_options options, const int32_t* cancel,
            boolsplit_search_fn search, bool show_progress,
            int32_t (*fit_run)(const boolsplit_fit_data*, const boolsplit_fit_options*,
                               boolsplit_fit**)) {
  std::vector<const char*> names;
  const boolsplit_fit_data in = fit_data(data, names);
  options.cancel = cancel;
  options.search = search;
  Progress progress(show_progress);
  if (progress.search.shown()) {
    options.progress = &Progress::of_search;
    options.run_progress = &Progress::of_run;
    options.bootstrap_progress = &Progress::of_bootstrap;
    options.progress_user = &progress;
  }
  boolsplit_fit* fit = nullptr;
  (fit_run != nullptr ? fit_run : boolsplit_fit_run)(&in, &options, &fit);
  progress.search.clear();
  return Fit(fit);
}

}  // namespace boolsplit_cli
