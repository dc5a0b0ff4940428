\name{boolsplit}
\alias{boolsplit}
\alias{boolsplit.default}
\alias{boolsplit.formula}
\alias{nobs.boolsplit}
\alias{formula.boolsplit}
\title{Boolean Expression that Splits Observations by Their Response}
\description{
  Searches Boolean expressions in disjunctive form (an OR of AND-terms) over
  binary predictors for the split of the observations into the two groups
  whose responses differ most, and keeps the expression small. A continuous
  response is scored by the between-group sum of squares per unit of weight,
  survival data by the log-rank statistic.
}
\usage{
boolsplit(x, ...)

\method{boolsplit}{default}(x, y = NULL, time = NULL, event = NULL, weights = NULL,
          max_terms = NULL, max_sizes = NULL, penalty = NULL,
          balance = NULL, threads = NULL, permutations = NULL, cv = NULL, seed = NULL,
          cv_rule = c("one-se", "best"), size = NULL, bootstrap = NULL,
          min_group = NULL, min_events = NULL, weights_as = NULL,
          cv_criterion = NULL, cv_repeats = NULL, statistic = NULL, ...)

\method{boolsplit}{formula}(formula, data = NULL, weights, subset, na.action, ...)

\method{nobs}{boolsplit}(object, ...)

\method{formula}{boolsplit}(x, ...)
}
\arguments{
  \item{x}{a logical or numeric matrix, or a data frame of logical or
    numeric columns: the binary predictors, one row per observation, with
    values 0, 1 (\code{FALSE}, \code{TRUE}) or \code{NA} for missing. The
    column names name the predictors in the expression (a matrix without
    names gets \code{x1}, \code{x2}, \dots); they must be unique.}
  \item{y}{a numeric response, one value per row of \code{x}; \code{NA}
    is a missing response, whose row takes no part. The search sees the
    response shifted so that its minimum is 0, which changes no score and
    keeps the differences of a response far from 0 (\code{y + 1e9} gives
    the model of \code{y}); a negative response is a value like any other.
    Give either \code{y} or
    \code{time} and \code{event}; or a right-censored
    \code{Surv(time, status)} object (package \pkg{survival}) as \code{y}
    for survival data.}
  \item{time}{survival times (0 or more; a negative time is an error), one
    per row of \code{x}; \code{NA} is a missing time.}
  \item{event}{event indicators for \code{time}: 1 (or \code{TRUE}) for an
    event, 0 (or \code{FALSE}) for a censored time.}
  \item{weights}{optional whole-number weights of 0 or more, one per row;
    an observation counts as that many, weight 0 leaves it out. Their sum
    must fit in a 32-bit integer.}
  \item{max_terms}{the largest number of terms of a candidate expression,
    1 to 10; \code{NULL} (the default) for the library's default, 2.}
  \item{max_sizes}{the largest number of predictors in the term at each
    position of a candidate, each from 1 to 10 and not increasing: one
    number stands for every position, and a list shorter than
    \code{max_terms} goes on with its last value (\code{c(2, 1)} with
    \code{max_terms = 3} is \code{c(2, 1, 1)}); a longer one is an error.
    \code{NULL} (the default): 3 for the first term and 1 for the others,
    that is \code{c(3, 1)} with \code{max_terms = 2}. The reading used is
    the fit's \code{max_sizes}. A search with more predictors than the
    library's 32-bit candidate counts allow for these sizes is an error
    that says how many they allow.}
  \item{penalty}{the penalty per unit of model size used to choose the
    model on the hull, 0 or more; \code{NULL} (the default), or a negative
    number, lets the search use 0.03 times the best single-predictor
    score.}
  \item{size}{the model the fit reports (its groups, \code{fitted},
    Kaplan-Meier curves and effect): \code{NULL} (the default) the search's
    choice under the penalty; a number from 1 to 20, the whole data's best
    expression of that size (none, with a message, when the search reached
    no such size); \code{"cv"}, the size the cross-validation chooses
    (needs \code{cv}). \code{\link{prune}} gives another size of a fit.}
  \item{bootstrap}{the number of bootstrap resamples of the rows (0 to
    100000; \code{NULL} or 0: none). The search runs again on each resample
    (drawn with \code{seed}; a weight \eqn{k} is \eqn{k} units), its model
    chosen by the same rule as the fit's (\code{size}), and the fit counts
    how often each predictor and each term appears and how often the
    reported expression comes back. The counts do not depend on
    \code{threads}, and the first \eqn{B} resamples of a longer run are the
    run of \eqn{B}.}
  \item{formula}{a formula \code{response ~ predictors}: the response a
    numeric variable or \code{Surv(time, status)} with the status coded
    0/1, 1/2 (2 the event) or \code{FALSE}/\code{TRUE}; the predictors
    variables of \code{data} (\code{.} for all the others), see Details.
    \code{Surv} is \pkg{survival}'s when that package is installed, else a
    small stand-in for right-censored data with the same status codings.}
  \item{data}{a data frame (or list) holding the variables of the formula.}
  \item{subset}{an expression selecting the rows to use, as in
    \code{\link{model.frame}}.}
  \item{na.action}{what to do with missing values, as in
    \code{\link{model.frame}}. By default missing predictor values stay
    (the search handles them, see Details) and only the rows with a
    missing response or weight are left out, recorded in the fit's
    \code{na.action}; \code{na.omit} drops every row with a missing value.}
  \item{\dots}{for the formula method, the arguments \code{max_terms},
    \code{max_sizes}, \code{penalty}, \code{balance}, \code{threads},
    \code{permutations}, \code{cv}, \code{seed}, \code{cv_rule},
    \code{size}, \code{bootstrap}, \code{min_group}, \code{min_events},
    \code{weights_as}, \code{cv_criterion}, \code{cv_repeats} and
    \code{statistic} of the default method; other arguments are an error.}
  \item{object}{an object returned by \code{boolsplit}.}
  \item{balance}{an exponent \eqn{t \ge 0}: every score is multiplied by
    \eqn{(p(1-p))^t}, \eqn{p} the share of the second group, which favours
    balanced splits; 0 (the default, also for \code{NULL}) applies no such
    weight.}
  \item{threads}{the number of threads the search runs on, a whole number;
    0 or \code{NULL} (the default) for one per core. The results are the
    same, bit for bit, for any number of threads.}
  \item{permutations}{\eqn{R \ge 0} (\code{NULL}, the default: 0, no
    test): repeat the whole search on \eqn{R}
    permutations of the response against the predictors (survival: time and
    event together) for a p-value adjusted for every split the search tried,
    \eqn{(1 + \#\{\mbox{permuted} \ge \mbox{observed}\}) / (R + 1)} of the
    penalised best score. With the automatic penalty every permuted search
    chooses its own, as the search of the data did. The test and the
    cross-validation follow every search that gave results, also one that
    found no split scoring above 0 (as the command-line tool does), but not
    one of status 2.}
  \item{cv}{\eqn{K}: 0 (or \code{NULL}, the default) for none, or the
    number of folds (2 or more) of a
    cross-validation of the model size. Each fold is held out in turn, the
    other folds are searched, and the best expression of every size is
    scored on the held-out fold (between-group sum of squares per unit of
    weight, or the log-rank chi-square). Survival folds hold the events
    evenly.}
  \item{seed}{the seed of the permutations, the folds and the bootstrap
    (\code{NULL}, the default: 1), from 0 to \eqn{2^{64} - 1}: a whole
    number up to \eqn{2^{53}} (beyond it an R number does not hold every
    whole number), or a larger one as text of its decimal digits
    (\code{"18446744073709551615"}; digits only, no sign or spaces). The
    generator is the library's, so a seed gives the same results in R,
    Python and the command-line tool, for any number of threads. The fit
    keeps the seed as a number up to \eqn{2^{53}} and as text above.}
  \item{cv_rule}{\code{"one-se"}: the smallest size whose mean held-out
    score is within one standard error of the best mean; \code{"best"}:
    the size of the best mean. With the score criterion only sizes found
    in every fold compete; with the gain, size 0 (no split) competes too.}
  \item{min_group}{the least weight each group of the reported model and of
    the best model of every size holds: a negative value or \code{NULL}
    (the default) is automatic, 5\% of the weight of the rows with a
    response, rounded up, and at least 5; 0 turns the floor off (the
    search of the classic routine, bit for bit). The permutations and folds
    use the floors fixed from the whole data.}
  \item{min_events}{survival: the least number of scored events (events at
    times other than 0) in each group; \code{NULL} or negative: automatic,
    5; 0: off. Not read in regression.}
  \item{weights_as}{how the validation run counts a weight: \code{"rows"}
    (the default) keeps a row of weight \eqn{k} one row, permuted and dealt
    to a fold whole; \code{"copies"} makes it \eqn{k} independent identical
    units (for weights that count identical individuals), whose copies may
    fall into different folds.}
  \item{cv_criterion}{the column that chooses the size: \code{"gain"} (the
    default), the held-out gain against no split, knowing the direction of
    the split, with size 0 for no split; \code{"score"}, the held-out
    score of sizes 1 and up. Both columns are reported.}
  \item{cv_repeats}{\eqn{M}: the number of dealings of the folds (1, the
    default, to 1000); the tables average over every fold of every repeat
    and \code{chosen_count} says how often each size was chosen. Repeat 1
    is the dealing of a run of one repeat with the same seed.}
  \item{statistic}{the permutation test's statistic: \code{"penalised"}
    (the default), the penalised best score; \code{"chosen"}, the score of
    the size the penalty chose; a number \eqn{K}, the best score of size
    \eqn{K}. The p-value of the best score of every size is reported
    whatever the choice.}
}
\details{
  Every candidate expression is scored as the split of the observations for
  which it is true against those for which its complement is true. The
  search is stepwise: from the second step on, the best expression so far
  is a variable of its own that every new candidate must contain. For every
  model size (terms of the expression plus terms of its complement, minus
  1; sizes up to 20 are scored) the best candidate is kept, and the model
  chosen is the point of the upper convex hull of best score against size
  with the highest score minus penalty times size.

  The computation is carried out by the package's compiled copy of the
  boolsplit library, in 32-bit floats. The library brings the response
  into the range where that arithmetic is safe by a power of two (1 for
  ordinary data), so any unit gives the same model, and every score is
  reported in the units of the response; the results equal those of the
  library and of its command-line tool on the same data bit for bit,
  whatever the number of \code{threads}. Data and options the library
  refuses are an error in the library's words, the same in R, Python and
  the command-line tool (an option's refusal after the name of the R
  argument, a row counted from 0 as the library counts it): no row with a
  weight and a response, a single one, no event, a negative time or
  weight, a size limit out of range. The library's notes on the data (for
  example responses that differ by less than its 32-bit floats can tell)
  are messages. The number of candidates grows quickly with
  \code{max_terms}, \code{max_sizes} and the number of predictors. An
  interrupt (Ctrl-C, or Esc in a GUI console) stops a search within a
  fraction of a second, as it stops R code. In interactive sessions a
  search that runs longer than two seconds shows a progress bar on the
  console (the step, the share of its candidates scored and the time
  elapsed), cleared when it ends; \code{options(boolsplit.progress =
  FALSE)} turns it off and \code{TRUE} on in any session. A run with
  \code{permutations} or \code{cv} shows its progress (the search of the
  run and its share done) under the same option, and an interrupt stops it
  too.

  The formula method turns each predictor of the model frame into binary
  columns: logical variables and numeric variables of 0 and 1 as they are;
  a factor (or a character variable) of two levels into the indicator of
  its second level, named as \code{\link{model.matrix}} names it
  (\code{sexfemale}); a factor of more levels into one indicator per
  level; a logical or 0/1 matrix into one predictor per column. Other
  numeric variables are refused with a message that suggests a cut-off
  such as \code{I(age > 60)}, which makes a predictor of them in the
  formula; interactions are refused (the search forms its own AND-terms).

  \code{nobs} counts the observations with a weight above 0 and a
  response;
  \code{formula} gives the formula of a fit from the formula method, its
  \code{.} expanded; \code{\link{update}} refits with changed arguments
  or, for formula fits, a changed formula.

  Observations with missing values among the predictors a candidate uses
  take no part in its score, and the groups of the fit are those scored:
  a row missing any predictor of the model is in neither group. Data
  without any split that scores above 0 give no model (\code{split_found}
  is \code{FALSE}). Status 5 (arguments the library rejects, such
  as too many predictors for the term sizes) and 6 (memory) are errors;
  statuses 2 (the penalty is larger than the best single-predictor score,
  with the balance weight, allows; no model; the warning names that score,
  the largest penalty allowed and the automatic penalty), 3 and 4 (a transposition or an expansion failed for
  some candidate) are warnings.
}
\value{
  An object of class \code{"boolsplit"}, a list with
  \item{status, status_text}{the library's status code and its meaning:
    0 converged, 1 the eleventh step ended without convergence, 2 to 4 as
    above.}
  \item{mode}{\code{"regression"} or \code{"survival"}.}
  \item{chosen_size}{the model size chosen, 0 when no hull point has a
    positive penalised score (the model is then the search's best
    expression).}
  \item{best}{the penalised score of the chosen model.}
  \item{penalty}{the penalty used.}
  \item{bin_width}{the width of the histogram's score bins.}
  \item{candidates}{the number of candidates scored, exact (a double: R's
    integers have 32 bits, and the count is not capped at 2147483647).}
  \item{hull}{a data frame of the hull points: \code{size}, \code{score}
    (the best score of that size), \code{penalised} (score minus penalty
    times size) and \code{chosen}.}
  \item{lst1, lst0}{the library's output lists of the model: 0, then each
    term's predictor numbers followed by 0; \code{lst1} is the form whose
    literals test 1, \code{lst0} the complement, whose literals test 0.}
  \item{model}{a list: \code{expression} and \code{complement}, the two
    forms as R expressions over the column names (for example
    \code{"(a & b) | c"} and \code{"(!a & !c) | (!b & !c)"}; a name that
    is not syntactic stands in backticks, with a backtick or backslash in
    it escaped, so that \code{str2lang()} reads the text back), \code{size},
    the model size (terms of both forms, minus 1), and \code{terms} and
    \code{complement_terms}, the column names of each term.}
  \item{split_found}{\code{FALSE} when no split scores above 0 (then there
    is no model).}
  \item{groups}{a data frame with a row for the group where the expression
    is true (\code{"expression true"}) and one for the group where the
    complement is true (\code{"complement true"}), as the search scored
    them: \code{rows}, \code{weight} (the weighted count) and \code{mean}
    (the weighted mean response) or \code{events} (the weighted number of
    events, those at time 0 too), \code{scored_events} (the events the
    log-rank score counts: those at a time other than 0) and
    \code{median_time} (the Kaplan-Meier median as
    \code{survival::survfit} prints it, \code{NA} when the estimate stays
    above one half).}
  \item{neither}{the rows in neither group by reason:
    \code{missing_predictor} (a predictor the model names is missing),
    \code{zero_weight} and \code{missing_response}.}
  \item{groups_score}{the score recomputed from the two groups alone: the
    between-group sum of squares per unit of weight, or the log-rank
    chi-square, times the balance weight. Where no event has time 0 it is
    \code{survival::survdiff}'s chi-square; survdiff counts events at time
    0, which no log-rank score here does (see \code{zero_time_events}).}
  \item{zero_time_events}{survival: the weighted events at time 0 of the
    usable rows, which take no part in the log-rank score (print says how
    many when there are some); 0 in regression.}
  \item{size, size_asked}{the size of the reported model (0: none) and
    what \code{size} asked for (\code{"chosen"}, a number or \code{"cv"}).}
  \item{notes}{the library's notes on the data and the fit, as printed
    when the fit is made.}
  \item{effect}{with a model: how far the expression group is from the
    complement group, with a 95\% interval, from the library.
    Regression: \code{kind} \code{"mean difference"}, the difference of
    the weighted means with Welch's interval (\code{t.test} of the rows
    repeated by their weights). Survival: \code{kind} \code{"hazard
    ratio"}, \eqn{\exp(\beta)} of the Cox model with the group as its only
    covariate, case weights and Efron's ties (\code{survival::coxph}),
    with its Wald interval. A list of \code{estimate}, \code{lower},
    \code{upper}, \code{coefficient} (the difference, or \eqn{\beta}),
    \code{std_error}, \code{statistic}, \code{df}, \code{p_value},
    \code{status} (0 estimated; 1 too few rows; 2 no spread; 3 unbounded;
    4 not converged) with its \code{status_text}, \code{iterations},
    \code{adjusted}, and per group (\code{expression}, \code{complement})
    \code{rows}, \code{weight}, \code{events}, \code{mean}, \code{sd},
    and \code{log_likelihood} (at 0 and at the estimate). Not adjusted for
    the search that chose the groups: on new data the difference is
    smaller, the interval too narrow and the p-value too small.}
  \item{held_out_effect}{with \code{cv} and a model: the same figures for
    the groups that the same size's models of the other folds give each
    held-out row (\code{adjusted} \code{TRUE}).}
  \item{bootstrap}{with \code{bootstrap}: \code{resamples}, \code{seed},
    \code{units}, \code{with_model}, \code{same_expression} (resamples
    whose model is the reported expression) and \code{same_share},
    \code{sizes} (resamples by model size, \code{"0"} without a model),
    \code{penalty_too_large}, \code{predictors} (a data frame of
    \code{predictor}, \code{count} and \code{share} of the resamples whose
    model names it) and \code{terms} (a data frame of every term of a
    resample's or the reported model: \code{term}, \code{members},
    \code{count}, \code{share}, \code{reported}; the most frequent
    first).}
  \item{response_shift}{the value subtracted from the response before the
    search: its minimum over the rows searched (regression), 0 for
    survival times.}
  \item{unclassified_rows}{\code{neither["missing_predictor"]}.}
  \item{left_out_rows}{the rows of weight 0 or with a missing response.}
  \item{hist}{a 100 x 20 matrix of counts (doubles, exact like
    \code{candidates}): candidates by score bin (rows;
    bin \eqn{b} holds the scores from \eqn{(b-1)} to \eqn{b} bin widths,
    the last bin also everything above) and model size (columns).}
  \item{predictors}{the column names of \code{x}.}
  \item{fitted}{the group of each row of \code{x}: \code{TRUE} expression,
    \code{FALSE} complement, \code{NA} neither (the method
    \code{fitted()} gives the groups' means instead; see
    \code{\link{predict.boolsplit}}).}
  \item{response, event, weights}{the response (or the times), the events
    (survival) and the weights of the rows, as passed to the search.}
  \item{usable_rows}{the rows with a weight above 0 and a response (what
    \code{nobs} gives).}
  \item{km}{for survival data with a model: the Kaplan-Meier curves of the
    two groups (\code{expression}, \code{complement}), data frames of
    \code{time}, \code{n.risk}, \code{n.event}, \code{n.censor} and
    \code{surv}, as \code{plot(fit, type = "km")} draws them.}
  \item{max_sizes, balance, automatic_penalty, call}{the search's settings
    and the call.}
  \item{terms, xlevels, na.action}{for the formula method: the terms of
    the model frame, the levels of its factors (used by \code{predict} on
    new data) and the rows left out for missing values, if any.}
  \item{sizes}{when the search gave results: the whole data's best
    expression of every model size, a data frame of \code{size},
    \code{score}, \code{penalised}, \code{on_hull}, \code{chosen},
    \code{reported}, \code{expression} and \code{complement} (their models in full in
    \code{sizes_models}); no rows when the search found no expression. A
    weight counts as \code{weights_as} says.}
  \item{permutation_test}{with \code{permutations}: \code{permutations},
    \code{seed}, \code{statistic_kind} and \code{statistic_size} (see the
    argument \code{statistic}), \code{statistic}, \code{exceed},
    \code{p_value}, \code{p_interval} (the Clopper-Pearson 95\% interval of
    \code{exceed} / \eqn{R}: \code{lower}, \code{upper}),
    \code{automatic_penalty}, \code{weights_as}, \code{quantiles} (a data
    frame of \code{probability} and \code{value}, as \code{quantile()}
    computes them), \code{permuted}, every permuted statistic, and
    \code{sizes}, a data frame of \code{size}, the whole data's best
    \code{statistic} of that size, \code{exceed} and \code{p_value}.}
  \item{cv}{with \code{cv}: the held-out score by size (1 and up), a data
    frame of \code{size}, \code{folds} (in which the size occurred, over
    every repeat), \code{mean} held-out score and its \code{std_error}.
    Held-out scores carry no balance weight.}
  \item{cv_gain}{with \code{cv}: the held-out gain against no split by
    size, from 0 (no split, gain 0), in the same columns.}
  \item{cv_folds}{with \code{cv}: every held-out value, a data frame of
    \code{repeat}, \code{fold}, \code{size}, \code{score} and \code{gain}
    (\code{NA} where the size did not occur in that fold).}
  \item{cv_row_folds}{with \code{cv} and weights as rows: the held-out
    fold of every row in every repeat, an integer matrix of one column per
    repeat (0 for a row of weight 0); \code{NULL} with weights as copies.}
  \item{cross_validation}{with \code{cv}: \code{folds}, \code{repeats},
    \code{seed}, \code{weights_as}, \code{rule}, \code{criterion},
    \code{best_size}, \code{chosen_size} (by the criterion; 0 with the
    gain is no split), the choices of each column (\code{score_best_size},
    \code{score_chosen_size}, \code{gain_best_size},
    \code{gain_chosen_size}), \code{chosen_count} (how many repeats chose
    each size, named from 0), \code{score_one_se_line} and
    \code{gain_one_se_line} (the line of the one-standard-error rule in
    each column: the best candidate's mean minus its standard error,
    \code{NA} without one; the rule chooses the smallest candidate, a size
    found in every fold, whose mean reaches it) and \code{model}, the whole
    data's best expression of the chosen size.}
  \item{floors}{the floors the search ran under: \code{min_group},
    \code{min_events} (0: off; 0 in regression), \code{automatic_min_group},
    \code{automatic_min_events} and \code{total_weight}, the weight of the
    rows with a response the automatic floor is a share of.}
}
\seealso{
  \code{\link{print.boolsplit}}, \code{\link{plot.boolsplit}},
  \code{\link{predict.boolsplit}}, \code{\link{prune}}.
}
\examples{
set.seed(1)
x <- matrix(rbinom(300 * 6, 1, 0.5), 300, dimnames = list(NULL, letters[1:6]))
y <- 3 + 2 * ((x[, "a"] & x[, "b"]) | x[, "c"]) + rnorm(300, sd = 0.5)
fit <- boolsplit(x, y)
fit
table(predict(fit, x))

# the same from a data frame, and survival data with factors
data <- data.frame(x, y)
boolsplit(y ~ ., data = data)
data$sex <- factor(sample(c("male", "female"), 300, TRUE))
data$time <- rexp(300, ifelse(data$a & data$sex == "female", 3, 1))
data$status <- sample(1:2, 300, TRUE, prob = c(0.2, 0.8))
if (requireNamespace("survival", quietly = TRUE)) {
  Surv <- survival::Surv
  fit <- boolsplit(Surv(time, status) ~ a + b + c + sex, data = data,
                   cv = 5, bootstrap = 50)
  nobs(fit); formula(fit)
  fit$effect$estimate        # the hazard ratio of the expression group
  prune(fit, 1)              # the best single predictor as the model
}
}
\keyword{models}
\keyword{tree}
