\name{plot.boolsplit}
\alias{plot.boolsplit}
\title{Plot the Hull, the Score Histogram and the Survival Curves of a Boolean Split}
\description{
  Draws the upper convex hull of best score against model size, with the
  chosen size marked and the line of slope \code{penalty} through it, and
  the histogram of all candidate scores by model size (colour: log10 of the
  count in each score bin). For survival data, \code{type = "km"} draws the
  weighted Kaplan-Meier curves of the two groups (censored times marked)
  with the weight at risk below the time axis and the two expressions
  above the plotting area (cut with \dots when too long for it). For fits with
  \code{bootstrap}, \code{type = "bootstrap"} draws the share of resamples
  whose model names each predictor and holds each of the most frequent
  terms, those of the reported model in red.
}
\usage{
\method{plot}{boolsplit}(x, which = c("hull", "histogram"), type = NULL, ...)
}
\arguments{
  \item{x}{an object returned by \code{\link{boolsplit}}.}
  \item{which}{the panels to draw, side by side: \code{"hull"},
    \code{"histogram"}, \code{"km"} (survival fits), \code{"cv"} (fits
    with \code{cv}: see Details) or several of them;
    \code{"bootstrap"} alone. By
    default the first two, and \code{"cv"} when the fit has a
    cross-validation.}
  \item{type}{another name for \code{which}: \code{plot(fit, type = "km")}.}
  \item{\dots}{further graphical arguments for the hull panel.}
}
\details{
  The cross-validation panel draws the column the run chose its size by
  (\code{cv_criterion}): the mean held-out gain against no split of every
  size from 0 (no split), or the mean held-out score of every size from 1.
  A bar spans one standard error either side of the mean (none where the
  standard error is \code{NA} or 0). The candidates of the rule, the sizes
  found in every fold, are filled; sizes found in fewer folds are hollow
  and grey. The dashed line is the column's one-standard-error line
  (\code{x$cross_validation$gain_one_se_line} or \code{score_one_se_line})
  and the chosen size is ringed and labelled. The key stands in the right
  margin.


  The curves are the library's weighted Kaplan-Meier estimates of the rows
  of the group table of the fit (weight above 0, in a group), with the
  times as given; they are those of \pkg{survival}'s \code{survfit} on the
  same rows and weights, and the medians of the group table are read from
  them. The fit keeps them in \code{x$km}.
}
\value{\code{x}, invisibly; when the Kaplan-Meier panel is drawn, a list
  instead: \code{curves}, a data frame per group (\code{expression},
  \code{complement}) of \code{time}, \code{n.risk}, \code{n.event},
  \code{n.censor} and \code{surv}, \code{at_risk}, the weight at risk
  of each group at the times printed under the axis, and \code{key}, the
  key of the curves (\code{rect} as \code{legend} placed it, the
  \code{labels} as drawn and their \code{cex}).}
\examples{
set.seed(3)
x <- matrix(rbinom(200 * 4, 1, 0.5), 200, dimnames = list(NULL, c("p", "q", "r", "s")))
y <- 5 + 2 * (x[, "p"] & x[, "q"]) + rnorm(200)
plot(boolsplit(x, y))
}
\keyword{hplot}
