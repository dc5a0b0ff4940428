// The validation run's interface (include/boolsplit_validation.h): the
// run's checks, the whole-data search, the permutation test and the
// cross-validation in turn on the data expanded into units of weight 1,
// and the getters of the results.
//
// Inputs:  boolsplit_data, the search options, the validation options.
// Outputs: a boolsplit_validation, freed by the caller; copies of its
//          results through the getters.
// Work:    the units (validation_units.h) and whatever the parts of the run
//          take (permutation_test.h, cross_validation.h).
#include "boolsplit_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/cross_validation.h"
#include "api/permutation_test.h"
#include "api/search_rules.h"
#include "api/validation_generator.h"
#include "api/validation_run.h"
#include "api/validation_units.h"

namespace boolsplit {
namespace validation {
namespace {

// The search's own checks, then the run's.
std::string run_problem(const boolsplit_data* d, const boolsplit_options* o,
                        const boolsplit_validation_options* v) {
  // The search's checks come first and their message wins, so the rules below see only data and
  // options that a plain search would accept.
  const std::string search = data_problem(d, o);
  if (!search.empty()) return search;
  if (v == nullptr) return "no validation options given";
  if (v->permutations < 0 || v->permutations > BOOLSPLIT_MAX_PERMUTATIONS) {
    return "the number of permutations must be from 0 to " +
           std::to_string(BOOLSPLIT_MAX_PERMUTATIONS) + ", not " + std::to_string(v->permutations);
  }
  // Zero folds switches cross-validation off, while a single fold is refused because it would
  // leave no rows to train on.
  if (v->folds < 0 || v->folds == 1 || v->folds > BOOLSPLIT_MAX_FOLDS) {
    return "the number of folds must be 0 (none) or from 2 to " +
           std::to_string(BOOLSPLIT_MAX_FOLDS) + ", not " + std::to_string(v->folds);
  }
  if (v->cv_repeats < 0 || v->cv_repeats > BOOLSPLIT_MAX_CV_REPEATS) {
    return "the number of cross-validation repeats must be from 0 to " +
           std::to_string(BOOLSPLIT_MAX_CV_REPEATS) + ", not " + std::to_string(v->cv_repeats);
  }
  if (v->cv_criterion != BOOLSPLIT_CV_SCORE && v->cv_criterion != BOOLSPLIT_CV_GAIN) {
    return "the cross-validation criterion must be " + std::to_string(BOOLSPLIT_CV_SCORE) +
           " (the held-out score) or " + std::to_string(BOOLSPLIT_CV_GAIN) +
           " (the held-out gain), not " + std::to_string(v->cv_criterion);
  }
  if (v->statistic < BOOLSPLIT_STATISTIC_PENALISED || v->statistic > BOOLSPLIT_STATISTIC_CHOSEN) {
    return "the statistic must be 0 (the penalised best), 1 (the best of one size) or 2 (the "
           "size the penalty chose), not " + std::to_string(v->statistic);
  }
  // The size is checked only for the statistic that uses it. For the other kinds any value passes,
  // and validate records it as 0.
  if (v->statistic == BOOLSPLIT_STATISTIC_SIZE &&
      (v->statistic_size < 1 || v->statistic_size > BOOLSPLIT_MAX_MODEL)) {
    return "the size of the statistic must be from 1 to " + std::to_string(BOOLSPLIT_MAX_MODEL) +
           ", not " + std::to_string(v->statistic_size);
  }
  if (v->weights_as_copies != 0 && v->weights_as_copies != 1) {
    return "weights_as_copies must be 0 or 1, not " + std::to_string(v->weights_as_copies);
  }
  return weights_problem(*d);
}

// Carries out the run in a fixed order: checks, expansion into units, fold dealing, the whole-data
// search, then the permutation and fold searches as one batch. Every return of rank 0 goes through
// finish with a status and a message: 5 for refused input, 6 for memory, or the status of a
// stopped or failed search. A helper that reaches the exchange returns its own run status instead,
// since rank 0 puts the results together.
int32_t validate(const boolsplit_data* d, const boolsplit_options* o,
                 const boolsplit_validation_options* vo, const SearchHook& hook,
                 RunShare* share, boolsplit_validation& v) {
  const std::string problem = run_problem(d, o, vo);
  if (!problem.empty()) return finish(v, 5, problem);
  boolsplit_validation_summary& s = v.summary;
  s.permutations = vo->permutations;
  s.folds = vo->folds;
  s.seed = vo->seed;
  s.best_mean = vo->best_mean != 0 ? 1 : 0;
  s.weights_as_copies = vo->weights_as_copies;
  s.cv_criterion = vo->cv_criterion;
  // Zero repeats counts as one, so 5 folds with cv_repeats 0 plan 5 fold searches. This adjusted
  // count, not the option, is used in the plan below and in the getters' range checks.
  s.cv_repeats = std::max(vo->cv_repeats, 1);
  s.statistic_kind = vo->statistic;
  s.statistic_size = vo->statistic == BOOLSPLIT_STATISTIC_SIZE ? vo->statistic_size : 0;
  s.score_one_se_line = s.gain_one_se_line = std::numeric_limits<double>::quiet_NaN();
  // Copies beyond the machine's memory are refused before any is made.
  const std::string memory =
      memory_problem(*d, o->survival != 0, vo->weights_as_copies != 0, physical_memory());
  if (!memory.empty()) return finish(v, 6, memory);
  const Units units = expand(*d, o->survival != 0, vo->weights_as_copies != 0);
  s.units = units.total_weight();
  s.rows = units.n;
  v.unit_rows.clear();
  // Each unit's row is entered once per unit of weight: a unit of row 0 with weight 3 followed by
  // one of row 1 with weight 1 gives 0, 0, 0, 1. The getters of folds and unit rows rely on this
  // layout.
  for (int32_t i = 0; i < units.n; ++i) {
    for (int32_t c = 0; c < units.weight(i); ++c) {
      v.unit_rows.push_back(units.row[static_cast<size_t>(i)]);
    }
  }
  v.data_rows = d->n;
  // With more folds than units at least one fold would have nothing held out.
  if (s.folds > units.n) {
    return finish(v, 5, "more folds (" + std::to_string(s.folds) + ") than " +
                            (units.wt.empty() ? "units" : "rows") + " of data (" +
                            std::to_string(units.n) + ")");
  }
  uint64_t seeding = vo->seed;
  // The folds advance a copy of the generator's state, so the permutations still start from the
  // seed as given, whether or not there are folds.
  uint64_t fold_seeding = seeding;
  for (int i = 0; i < 4; ++i) splitmix64(fold_seeding);  // outputs 5..8 seed the folds
  const std::string folds_problem = deal_folds(v, units, d->n, fold_seeding);
  if (!folds_problem.empty()) return finish(v, 5, folds_problem);
  // For example, 1000 permutations with 10 folds and 3 repeats plan 1 + 1000 + 30 = 1031 searches.
  // A shared run compares its total with this number before it counts as complete.
  const int32_t searches = 1 + s.permutations + s.folds * s.cv_repeats;
  s.planned_searches = searches;
  Runner runner(*o, *vo, searches, hook);
  const boolsplit_data whole_data = units.view();
  const bool helper = share != nullptr && share->rank() != 0;
  // the whole-data search first, alone: the permuted statistics are
  // compared with its statistic (a process helping rank 0 leaves it to
  // rank 0, which compares)
  int32_t status = 0;
  if (!helper) {
    // The raw status is kept in the captured variable, because the runner is told 0 for every
    // outcome the run can go on from. Status 2, a penalty too large for any model, is one of
    // these: the statistic is still defined, and the message at the end explains it.
    const auto whole = [&](int32_t, int32_t, Runner::Job& hold) -> int32_t {
      status = hold.search(whole_data, &v.whole);
      if (status == BOOLSPLIT_STATUS_CANCELLED) return status;
      return completed(status) || status == 2 ? 0 : status;
    };
    const int32_t run = runner.run(1, split_threads(whole_data, *o, 1), nullptr, whole, nullptr);
    s.searches = runner.searches_done();
    if (run == BOOLSPLIT_STATUS_CANCELLED) return finish(v, run, runner.stop_message());
    if (run != 0) {
      // The message is copied into a string here because run_validation frees the whole-data
      // result once a failing status is returned.
      const std::string why = boolsplit_result_message(v.whole);
      return finish(v, run, why.empty() ? "the whole-data search failed" : why);
    }
    s.whole_status = status;
    // whole_status keeps the 2, while search_status reports it as 0.
    s.search_status = status == 2 ? 0 : status;
    s.statistic = search_statistic(s, v.whole, status, s.size_statistic);
  }

  // then the permutations and the folds side by side (of a shared run,
  // this process's share), results by number
  const int32_t count = searches - 1;
  const int32_t rank = share != nullptr ? share->rank() : 0;
  const int32_t processes = share != nullptr ? std::max(share->size(), 1) : 1;
  std::vector<int32_t> mine;
  // Jobs are dealt round robin by global number. With 8 jobs and 3 processes, rank 0 takes 0, 3,
  // 6, rank 1 takes 1, 4, 7 and rank 2 takes 2, 5. The shares never overlap and together cover
  // every job, provided all processes agree on the count.
  for (int32_t job = rank; job < count; job += processes) mine.push_back(job);
  const int32_t batch = static_cast<int32_t>(mine.size());
  const ThreadSplit split = split_threads(whole_data, *o, batch);
  PermutationJobs permutations(v, units, seeding, split.workers, helper);
  FoldJobs folds(v, units);
  // Global job numbers put the permutations first and the folds after them: with 100 permutations,
  // job 103 is fold job 3. The runner, by contrast, counts positions in mine, so each callback
  // translates through mine before it compares with first_fold.
  const int32_t first_fold = permutations.count();
  const auto claim = [&](int32_t job, int32_t worker) {
    if (mine[static_cast<size_t>(job)] < first_fold) permutations.claim(mine[static_cast<size_t>(job)], worker);
  };
  // One byte per job lets workers mark different jobs at the same time without a lock. A vector of
  // bool would pack the marks into shared bytes and make those writes race.
  std::vector<int8_t> finished_here(static_cast<size_t>(batch), 0);
  const auto work = [&](int32_t job, int32_t worker, Runner::Job& hold) -> int32_t {
    const int32_t j = mine[static_cast<size_t>(job)];
    // The number comes from the global job, with the whole-data search counted ahead of it, so a
    // search has the same number whichever process runs it.
    hold.set_number(1 + j);
    const int32_t done = j < first_fold ? permutations.work(j, worker, hold)
                                        : folds.work(j - first_fold, hold);
    if (done == 0) finished_here[static_cast<size_t>(job)] = 1;
    return done;
  };
  // Only rank 0 begins the sharing, and only after its checks and the whole-data search have
  // passed, so a run refused or stopped earlier never gets here.
  if (share != nullptr && !helper && processes > 1) {
    const std::string problem = share->begin(*d, *o, *vo);
    if (!problem.empty()) return finish(v, 6, problem);
  }
  int32_t failed = -1;
  int32_t run = runner.run(batch, split, claim, work, &failed);
  // The runner reports a position in this process's list. It is turned into a global number so
  // that it can be compared with failures from other processes.
  int32_t failed_job = failed >= 0 ? mine[static_cast<size_t>(failed)] : -1;
  std::string why;
  if (share != nullptr && processes > 1) {
    // the records of the searches this process finished or saw fail
    std::vector<uint8_t> records;
    // Rank 0 sends no records, since its own results are already in v.
    if (helper) {
      RecordWriter out(records);
      for (int32_t at = 0; at < batch; ++at) {
        const int32_t job = mine[static_cast<size_t>(at)];
        const bool perm = job < first_fold;
        if (finished_here[static_cast<size_t>(at)] == 0 && job != failed_job) continue;
        // Each record is the job number, its status and then the job's own data. The loop on rank
        // 0 reads them in the same order, so the two must change together.
        out.put(job);
        out.put(job == failed_job ? run : int32_t{0});
        if (perm) {
          permutations.record(job, out);
        } else {
          folds.record(job - first_fold, out);
        }
      }
    }
    std::vector<int32_t> statuses;
    std::vector<std::vector<uint8_t>> others;
    // The exchange is reached after a failure or a cancellation too, with run passed as this
    // process's status, and it comes before the helper returns.
    share->exchange(run, records, &statuses, &others);
    if (helper) return run;
    int32_t finished = 0;
    for (int32_t p = 1; p < processes && p < static_cast<int32_t>(others.size()); ++p) {
      RecordReader in(others[static_cast<size_t>(p)]);
      bool any_failed = false;
      while (in.more()) {
        int32_t job = -1, job_status = 0;
        // Records have no length in front of them here, so after one that cannot be read the start
        // of the next is unknown and the rest from that process is dropped. The dropped jobs are
        // not counted as finished, which the total below notices.
        if (!in.get(job) || !in.get(job_status) || job < 0 || job >= count) break;
        const bool read = job < first_fold ? permutations.take(job, job_status, in)
                                           : folds.take(job - first_fold, job_status, in);
        if (!read) break;
        if (job_status == 0) {
          ++finished;
        } else {
          any_failed = true;
          // Among the failures reported, the lowest job number decides the status and the message:
          // if rank 0 failed at job 6 and a record reports job 4, job 4 is the one told. A
          // cancellation keeps its status.
          if (failed_job < 0 || job < failed_job) {
            failed_job = job;
            if (run != BOOLSPLIT_STATUS_CANCELLED) run = job_status;
          }
        }
      }
      // A process with no status in the list counts as failed with 6.
      const int32_t their = p < static_cast<int32_t>(statuses.size()) ? statuses[static_cast<size_t>(p)] : 6;
      if (their != 0 && their != BOOLSPLIT_STATUS_CANCELLED && !any_failed && run == 0) {
        // the process failed outside its searches
        run = their;
        why = "out of memory on rank " + std::to_string(p);
      }
    }
    // The searches done elsewhere are added to this process's count. With 8 jobs on 3 processes,
    // rank 0 has done 1 + 3 and is credited 5, which makes the planned 9. A smaller total without
    // any failure means that some results are absent, so the run ends as cancelled rather than
    // being summarised from a part.
    if (run == 0 || run == BOOLSPLIT_STATUS_CANCELLED) runner.credit(finished);
    if (run == 0 && runner.searches_done() != searches) run = BOOLSPLIT_STATUS_CANCELLED;
  }
  s.searches = runner.searches_done();
  if (run == BOOLSPLIT_STATUS_CANCELLED) return finish(v, run, runner.stop_message());
  if (run != 0) {
    if (why.empty() && failed_job >= 0) {
      why = failed_job < first_fold ? permutations.failure(failed_job)
                                    : folds.failure(failed_job - first_fold);
    }
    return finish(v, run, why.empty() ? "out of memory" : why);
  }
  // Both summaries need every job's result in place, so they are made only after all the stops and
  // failures above have returned.
  permutations.finish();
  folds.finish();
  // This still counts as a completed run with status 0, so the getters give its results and the
  // message carries the explanation.
  if (status == 2) {
    return finish(v, 0, "the penalty given is too large for the whole data (status 2 of its "
                        "search): the statistic is its best single score minus the penalty, "
                        "and there is no model of any size");
  }
  return finish(v, 0, "");
}

}  // namespace

// Runs validate and turns any exception into status 6, so none passes through the C interface. The
// object is handed to the caller on failure as well, so that the message and the summary can be
// read, and the caller must free it then too. The caller's pointer is null only if the object
// itself could not be allocated. If no pointer was given, the object is freed here and only the
// status comes back.
int32_t run_validation(const boolsplit_data* data, const boolsplit_options* options,
                       const boolsplit_validation_options* validation_options,
                       const SearchHook& hook, boolsplit_validation** validation,
                       RunShare* share) {
  if (validation != nullptr) *validation = nullptr;
  std::unique_ptr<boolsplit_validation> v(new (std::nothrow) boolsplit_validation());
  if (v == nullptr) return 6;
  int32_t status = 6;
  try {
    status = validate(data, options, validation_options, hook, share, *v);
  } catch (...) {
    status = finish(*v, 6, "out of memory");
  }
  // The summary and message survive the clearing, since boolsplit_validation_summary_get still
  // reads the seed and the search counts of a failed run.
  if (status != 0) {
    // no partial results
    v->permuted.clear();
    v->fold_scores.clear();
    v->fold_gains.clear();
    v->fold_of.clear();
    v->row_folds.clear();
    v->unit_rows.clear();
    boolsplit_result_free(v->whole);
    v->whole = nullptr;
  }
  if (validation != nullptr) *validation = v.release();
  return status;
}

}  // namespace validation
}  // namespace boolsplit

extern "C" {

// Zeros mean no permutations, no folds, the penalised statistic and weights not taken as copies.
// Only the seed needs a value other than 0.
BOOLSPLIT_API void boolsplit_validation_options_default(boolsplit_validation_options* options) {
  if (options == nullptr) return;
  std::memset(options, 0, sizeof *options);
  options->seed = 1;
}

BOOLSPLIT_API int32_t boolsplit_validate(const boolsplit_data* data,
                                         const boolsplit_options* options,
                                         const boolsplit_validation_options* validation_options,
                                         boolsplit_validation** validation) {
  return boolsplit::validation::run_validation(data, options, validation_options,
                                               boolsplit::validation::SearchHook{}, validation);
}

BOOLSPLIT_API void boolsplit_validation_free(boolsplit_validation* validation) {
  delete validation;
}

// Returns the length of the full text without its terminating zero, even when the text was cut to
// fit. A caller can pass a null text to learn the length, then give a buffer one byte longer. An
// unknown kind gives an empty text and 0.
BOOLSPLIT_API int32_t boolsplit_validation_status_two_text(int32_t statistic_kind,
                                                           int32_t statistic_size, char* text,
                                                           int32_t size) {
  std::string t;
  switch (statistic_kind) {
    case BOOLSPLIT_STATISTIC_SIZE:
      t = "has no model of size " + std::to_string(statistic_size) +
          ", so it counts below every statistic";
      break;
    case BOOLSPLIT_STATISTIC_CHOSEN:
      t = "counts its best single score";
      break;
    case BOOLSPLIT_STATISTIC_PENALISED:
      t = "counts its best single score minus the penalty, or 0 when that is below 0";
      break;
    default:
      break;
  }
  if (text != nullptr && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", t.c_str());
  return static_cast<int32_t>(t.size());
}

// Returns 1 for a failed run as well, with all fields 0 except the status, the seed and the two
// search counts, so the caller must look at the status before using the rest.
BOOLSPLIT_API int32_t boolsplit_validation_summary_get(const boolsplit_validation* v,
                                                       boolsplit_validation_summary* summary) {
  if (v == nullptr || summary == nullptr) return 0;
  if (v->status == 0) {
    *summary = v->summary;
  } else {
    std::memset(summary, 0, sizeof *summary);
    summary->status = v->status;
    summary->seed = v->summary.seed;
    summary->searches = v->summary.searches;
    summary->planned_searches = v->summary.planned_searches;
  }
  return 1;
}

// Returns the number of statistics there are, not the number copied: with 100 statistics and room
// for 10, it copies 10 and returns 100. A negative room copies none.
BOOLSPLIT_API int32_t boolsplit_validation_permuted(const boolsplit_validation* v,
                                                    float* statistics, int32_t room) {
  if (v == nullptr || v->status != 0) return 0;
  const int32_t count = static_cast<int32_t>(v->permuted.size());
  if (statistics != nullptr) {
    std::copy(v->permuted.begin(), v->permuted.begin() + std::max(0, std::min(room, count)),
              statistics);
  }
  return count;
}

// Gives the held-out score of the first repeat, whose folds lie at the start of fold_scores. A NaN
// entry stands for no score and gives 0, leaving the output untouched.
BOOLSPLIT_API int32_t boolsplit_validation_fold_score(const boolsplit_validation* v,
                                                      int32_t fold, int32_t size,
                                                      double* score) {
  if (v == nullptr || v->status != 0 || fold < 1 || fold > v->summary.folds || size < 1 ||
      size > BOOLSPLIT_MAX_MODEL) {
    return 0;
  }
  const double x = v->fold_scores[static_cast<size_t>(fold - 1) * BOOLSPLIT_MAX_MODEL + (size - 1)];
  if (std::isnan(x)) return 0;
  if (score != nullptr) *score = x;
  return 1;
}

// The caller's array must have room for as many entries as the summary's units, since no size is
// passed to check it against.
BOOLSPLIT_API int32_t boolsplit_validation_folds(const boolsplit_validation* v, int32_t* fold) {
  if (v == nullptr || fold == nullptr || v->status != 0 || v->fold_of.empty()) return 0;
  // the first repeat, one entry per unit of weight (a row's copies together)
  const auto& s = v->summary;
  // When the counts agree, each entry of fold_of already stands for one unit of weight and can be
  // copied as it is.
  if (s.rows == s.units) {
    std::copy(v->fold_of.begin(), v->fold_of.begin() + s.rows, fold);
    return 1;
  }
  // The position moves on when the row changes and is not the row number itself, so gaps in the
  // row numbers do no harm. With unit rows 0, 0, 2 and folds 3, 1 the output is 3, 3, 1.
  size_t at = 0;
  for (size_t u = 0; u < v->unit_rows.size(); ++u) {
    // the units of one row are consecutive in unit_rows, as the rows in order
    if (u > 0 && v->unit_rows[u] != v->unit_rows[u - 1]) ++at;
    fold[u] = v->fold_of[at];
  }
  return 1;
}

BOOLSPLIT_API int32_t boolsplit_validation_fold_value(const boolsplit_validation* v,
                                                      int32_t criterion, int32_t repeat,
                                                      int32_t fold, int32_t size,
                                                      double* value) {
  if (v == nullptr || v->status != 0 || repeat < 1 || repeat > v->summary.cv_repeats ||
      fold < 1 || fold > v->summary.folds || size < 0 || size > BOOLSPLIT_MAX_MODEL) {
    return 0;
  }
  // Folds are stored repeat after repeat: with 5 folds, repeat 2 and fold 3 are at 1 * 5 + 2 = 7.
  // The gains have one more column than the scores, for size 0, so the two arrays use different
  // strides and only the gain accepts size 0.
  const size_t at = static_cast<size_t>(repeat - 1) * v->summary.folds + (fold - 1);
  double x;
  if (criterion == BOOLSPLIT_CV_SCORE) {
    if (size == 0) return 0;
    x = v->fold_scores[at * BOOLSPLIT_MAX_MODEL + (size - 1)];
  } else if (criterion == BOOLSPLIT_CV_GAIN) {
    x = v->fold_gains[at * (BOOLSPLIT_MAX_MODEL + 1) + size];
  } else {
    return 0;
  }
  if (std::isnan(x)) return 0;
  if (value != nullptr) *value = x;
  return 1;
}

// Gives one fold per row of the caller's data, and is refused when weights were taken as copies.
// The caller states its row count, which must equal that of the data, so the copy cannot overrun
// an array of that length.
BOOLSPLIT_API int32_t boolsplit_validation_row_folds(const boolsplit_validation* v,
                                                     int32_t repeat, int32_t* fold,
                                                     int32_t rows) {
  if (v == nullptr || fold == nullptr || v->status != 0 || v->row_folds.empty() ||
      v->summary.weights_as_copies != 0 || rows != v->data_rows || repeat < 1 ||
      repeat > v->summary.cv_repeats) {
    return 0;
  }
  const auto first = v->row_folds.begin() + static_cast<ptrdiff_t>(repeat - 1) * rows;
  std::copy(first, first + rows, fold);
  return 1;
}

// The array needs one entry per unit of weight, the length that unit_rows was built with.
BOOLSPLIT_API int32_t boolsplit_validation_unit_rows(const boolsplit_validation* v,
                                                     int32_t* row) {
  if (v == nullptr || row == nullptr || v->status != 0) return 0;
  std::copy(v->unit_rows.begin(), v->unit_rows.end(), row);
  return 1;
}

// The result still belongs to the validation: the caller must not free it, nor use it after
// freeing the validation.
BOOLSPLIT_API const boolsplit_result* boolsplit_validation_search(const boolsplit_validation* v) {
  return v == nullptr || v->status != 0 ? nullptr : v->whole;
}

// Works for failed runs too, where it gives the reason. The text lives inside the validation and
// ends with it.
BOOLSPLIT_API const char* boolsplit_validation_message(const boolsplit_validation* v) {
  return v == nullptr ? "no validation" : v->message.c_str();
}

}  // extern "C"
