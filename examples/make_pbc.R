# Writes pbc.csv: the Mayo Clinic primary biliary cholangitis data shipped
# with R's survival package (data set `pbc`, 418 patients), reduced to
# survival time, a death indicator and binary clinical indicators.
#
#   Rscript examples/make_pbc.R [output.csv]     (default examples/pbc.csv)
#
# Missing values stay missing (empty fields). The cut-offs are the usual
# clinical ones and are listed in examples/README.md.
library(survival)

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else file.path("examples", "pbc.csv")

data(pbc, package = "survival")
flag <- function(x) as.integer(x)  # TRUE/FALSE/NA -> 1/0/NA

d <- data.frame(
  time         = pbc$time,                 # days from registration
  died         = flag(pbc$status == 2),    # transplant and alive: censored
  drug         = flag(pbc$trt == 1),       # D-penicillamine (NA: not randomised)
  male         = flag(pbc$sex == "m"),
  over60       = flag(pbc$age >= 60),
  ascites      = pbc$ascites,
  hepato       = pbc$hepato,
  spiders      = pbc$spiders,
  edema        = flag(pbc$edema > 0),
  high_bili    = flag(pbc$bili > 2),       # serum bilirubin above 2 mg/dl
  low_albumin  = flag(pbc$albumin < 3.5),  # serum albumin below 3.5 g/dl
  long_protime = flag(pbc$protime > 11),   # prothrombin time above 11 s
  high_copper  = flag(pbc$copper > 100),   # urine copper above 100 ug/day
  high_chol    = flag(pbc$chol > 400),     # serum cholesterol above 400 mg/dl
  low_platelet = flag(pbc$platelet < 150), # platelets below 150 per nl
  stage4       = flag(pbc$stage == 4)      # histologic stage 4 (cirrhosis)
)
write.csv(d, out, row.names = FALSE, na = "")
cat("wrote", nrow(d), "rows to", out, "\n")
