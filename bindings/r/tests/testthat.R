library(testthat)
library(boolsplit)

test_check("boolsplit")
