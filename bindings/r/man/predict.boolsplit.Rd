\name{predict.boolsplit}
\alias{predict.boolsplit}
\alias{fitted.boolsplit}
\alias{residuals.boolsplit}
\alias{prune}
\alias{prune.boolsplit}
\title{Group of New Observations, Fitted Values and Residuals of a Boolean Split}
\description{
  Tells for each row which of the two groups of the reported model (or of
  the model of another size) it falls in: the expression group or the
  complement group, or neither when missing values leave both forms
  undetermined, or the mean response of that group. \code{fitted} and
  \code{residuals} give the same for the rows of the fit. \code{prune}
  gives the fit with the model of another size as its reported model.
}
\usage{
\method{predict}{boolsplit}(object, newdata, type = c("group", "response"), size = NULL, ...)

\method{fitted}{boolsplit}(object, ...)

\method{residuals}{boolsplit}(object, ...)

prune(tree, ...)
\method{prune}{boolsplit}(tree, size, envir = parent.frame(), ...)
}
\arguments{
  \item{object}{an object returned by \code{\link{boolsplit}}.}
  \item{newdata}{a matrix or data frame with (at least) the columns that
    the model uses, by name, holding 0, 1 (or \code{FALSE}, \code{TRUE})
    and \code{NA}; without column names it must have the columns of the
    data the model was found on, in that order. For a fit from a formula,
    a data frame with the formula's predictor variables, turned into the
    fit's predictors as the formula method did (factors under the fit's
    levels). Omitted: the groups of the rows of that data
    (\code{object$fitted}).}
  \item{type}{\code{"group"} (the default): the group of each row;
    \code{"response"} (regression fits): the mean response of the row's
    group in the fit's group table (\code{object$groups}), \code{NA} for
    a row in neither group. The means are those of the reported model's
    groups, so \code{"response"} takes no other \code{size}.}
  \item{size}{the model to classify with: \code{NULL} (the default) the
    reported model; a number, the whole data's best expression of that
    size (a row of the fit's \code{sizes}); \code{"cv"}, that of the size
    the cross-validation chose. Without \code{newdata} only the reported
    size has its rows' groups.}
  \item{tree}{an object returned by \code{\link{boolsplit}}.}
  \item{envir}{where the fit's call is evaluated again.}
  \item{\dots}{not used.}
}
\details{
  A term is true when all of its predictors have the value its literals
  test and none is missing; a form is true when one of its terms is, and
  undetermined when none is but some term has a missing predictor and no
  contradicting one. A row is in the expression group when the expression
  (\code{lst1}) is true, in the complement group when it is not and the
  complement (\code{lst0}) is true.
}
\value{
  \code{prune}: the fit itself when it reports that size already, else the
  fit's call run again with \code{size =} (in \code{envir}, as
  \code{update} does; its validation and bootstrap run again too), whose
  groups, curves and effect are those of that size's model.

  \code{predict}: with \code{type = "group"} a logical vector, one element
  per row: \code{TRUE} for the expression group, \code{FALSE} for the
  complement group, \code{NA} for neither; with \code{type = "response"}
  the mean response of that group (a number, \code{NA} for neither).

  \code{fitted}: for every row of the fit's data, in a regression fit the
  mean response of its group from the fit's group table (\code{NA} for a
  row in neither group: a missing predictor the model names, a weight of 0
  or a missing response); in a survival fit its group, 1 (expression), 0
  (complement) or \code{NA}. \code{residuals} (regression fits only): the
  response minus the fitted value, \code{NA} where either is missing.
  A survival fit has no residuals: the call is an error.
}
\examples{
set.seed(4)
x <- matrix(rbinom(200 * 4, 1, 0.5), 200, dimnames = list(NULL, c("p", "q", "r", "s")))
y <- 5 + 2 * (x[, "p"] & x[, "q"]) + rnorm(200)
fit <- boolsplit(x, y)
new <- data.frame(p = c(1, 1, 0, NA), q = c(1, 0, NA, 1), r = 0, s = 1)
predict(fit, new)
predict(fit, new, type = "response")
predict(fit, new, size = 1)
summary(residuals(fit))
prune(fit, 1)
}
\keyword{models}
