\name{estimate}
\alias{estimate}
\alias{estimate.default}
\alias{estimate.formula}
\alias{print.boolsplit_estimate}
\title{Plan and Time of a Search}
\description{
  Tells, before \code{\link{boolsplit}} runs, how many candidates its search
  of the whole data walks in each step and about how long it takes. The
  counts come from the shape limits and the number of predictors alone; the
  time comes from the rate at which the search itself scores candidates on
  these data, measured on one thread for a few milliseconds (longer, up to
  about 1.5 seconds, for data whose candidates are slow to score).
}
\usage{
estimate(x, ...)

\method{estimate}{default}(x, y = NULL, time = NULL, event = NULL, weights = NULL,
         max_terms = NULL, max_sizes = NULL, penalty = NULL,
         balance = NULL, threads = NULL, min_group = NULL, min_events = NULL, ...)

\method{estimate}{formula}(formula, data = NULL, weights, subset, na.action, ...)

\method{print}{boolsplit_estimate}(x, ...)
}
\arguments{
  \item{x, y, time, event, weights, max_terms, max_sizes, penalty, balance,
    threads, min_group, min_events}{as in \code{\link{boolsplit}}: the data
    and the options that shape its search of the whole data, read and
    checked alike (the same errors). For \code{print}, \code{x} is an
    object returned by \code{estimate}.}
  \item{formula, data, subset, na.action}{as in the formula method of
    \code{\link{boolsplit}}.}
  \item{\dots}{for \code{estimate}, the arguments of the method; an
    argument that only matters to validation or the bootstrap
    (\code{permutations}, \code{cv}, \code{bootstrap}, \dots) is an error.
    Not used by \code{print}.}
}
\details{
  A candidate is a set of terms the search walks: the terms obey the
  search's order and none lies inside another; in every step after the
  first only the sets that hold the best expression of the step before
  are walked. Each candidate is scored for both values of its literals
  (two scorings; a single predictor of step 1 once), except a scoring
  whose model would be too large, so the scorings are at most the figures
  given. For shapes of several large terms over many predictors the
  candidates are too many to count, and the counts are upper bounds
  (\code{exact} is \code{FALSE}); the search's progress reports the same
  counts.

  The search converges in step 2 at the earliest (the fastest time: step 1
  and one later step) and runs 11 steps at the most (the slowest: step 1
  and ten later steps). Validation and the bootstrap are not included:
  every permutation, fold and resample runs a search that costs about as
  much as this one. The time depends on the machine and its load; no
  result of \code{boolsplit} depends on either.
}
\value{
  \code{estimate} returns a list of class \code{"boolsplit_estimate"}:
  \item{first_step_candidates, first_step_scorings}{the candidates and
    scorings of step 1.}
  \item{later_step_candidates, later_step_scorings}{those of each later
    step.}
  \item{exact}{\code{TRUE} when the candidate counts are exact,
    \code{FALSE} when they are upper bounds.}
  \item{predictors}{the number of predictors.}
  \item{threads}{the threads the search runs on (the library's choice for
    \code{threads = 0} or \code{NULL}: one per core, fewer for a small
    search).}
  \item{passes_per_second}{the scorings a second of one thread, as
    measured.}
  \item{fastest_seconds, slowest_seconds}{the estimated time of the search
    on \code{threads} threads, converging in step 2 and running every
    step; 0 when the rate could not be measured.}
  \item{mode}{\code{"regression"} or \code{"survival"}.}
  The counts are doubles (they may exceed \eqn{2^{31}}) holding whole
  numbers. \code{print} shows the plan with the counts and the time range
  in seconds, and returns its argument invisibly.
}
\seealso{\code{\link{boolsplit}}}
\examples{
set.seed(3)
x <- matrix(rbinom(300 * 10, 1, 0.5), 300, dimnames = list(NULL, paste0("p", 1:10)))
y <- 5 + 2 * (x[, "p1"] & x[, "p2"]) + rnorm(300)
e <- estimate(x, y, max_terms = 3, max_sizes = c(2, 1), threads = 1)
e
e$later_step_candidates
}
\keyword{models}
