\name{print.boolsplit}
\alias{print.boolsplit}
\alias{summary.boolsplit}
\alias{print.summary.boolsplit}
\title{Print and Summarise a Boolean Split}
\description{
  \code{print} shows the status, the chosen model in both of its forms over
  the column names, the sizes and mean responses (or events) of the two
  groups, the penalty and the penalised score. \code{summary} adds the
  search's settings, the number of candidates scored, the hull of best
  score against model size and the histogram's bin width.
}
\usage{
\method{print}{boolsplit}(x, digits = max(3L, getOption("digits") - 3L), ...)
\method{summary}{boolsplit}(object, ...)
\method{print}{summary.boolsplit}(x, digits = max(3L, getOption("digits") - 3L), ...)
}
\arguments{
  \item{x, object}{an object returned by \code{\link{boolsplit}} (or its
    summary).}
  \item{digits}{significant digits of the scores and means shown.}
  \item{\dots}{not used.}
}
\value{
  \code{print} methods return their argument invisibly; \code{summary}
  returns the fit with class \code{"summary.boolsplit"} in front.
}
\examples{
set.seed(2)
x <- matrix(rbinom(200 * 4, 1, 0.5), 200, dimnames = list(NULL, c("p", "q", "r", "s")))
y <- 5 + 2 * (x[, "p"] | x[, "q"]) + rnorm(200)
fit <- boolsplit(x, y, max_terms = 2, max_sizes = 1)
summary(fit)
}
\keyword{models}
