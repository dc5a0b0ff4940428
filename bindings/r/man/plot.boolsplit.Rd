\name{plot.boolsplit}
\alias{plot.boolsplit}
\title{Plot the Hull and the Score Histogram of a Boolean Split}
\description{
  Draws the upper convex hull of best score against model size, with the
  chosen size marked and the line of slope \code{penalty} through it, and
  the histogram of all candidate scores by model size (colour: log10 of the
  count in each score bin).
}
\usage{
\method{plot}{boolsplit}(x, which = c("hull", "histogram"), ...)
}
\arguments{
  \item{x}{an object returned by \code{\link{boolsplit}}.}
  \item{which}{the panels to draw, side by side: \code{"hull"},
    \code{"histogram"} or both.}
  \item{\dots}{further graphical arguments for the hull panel.}
}
\value{\code{x}, invisibly.}
\examples{
set.seed(3)
x <- matrix(rbinom(200 * 4, 1, 0.5), 200, dimnames = list(NULL, c("p", "q", "r", "s")))
y <- 5 + 2 * (x[, "p"] & x[, "q"]) + rnorm(200)
plot(boolsplit(x, y))
}
\keyword{hplot}
