#!/bin/sh
# The R package's tests, as `make test` runs them (tests/r.cmake):
# assembles a copy of the package from the project's sources in a temporary
# folder, installs it into a temporary library and runs its testthat suite.
#   bindings/r/run-tests.sh [path of the command-line tool]
# The tool, when given and built, is used to compare its --json output with
# the package's results; the project's tests/options_table.json is the
# option table the package must read alike. Without R (or testthat) the
# tests are skipped.
set -eu

if ! command -v R > /dev/null 2>&1 || ! command -v Rscript > /dev/null 2>&1; then
  echo "R is not installed: the R package's tests were skipped"
  exit 0
fi
if ! Rscript -e 'quit(status = if (requireNamespace("testthat", quietly = TRUE)) 0 else 1)' \
    > /dev/null 2>&1; then
  echo "the R package testthat is not installed: the R package's tests were skipped"
  exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/boolsplit-r.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/lib"
cp -R "$here" "$work/boolsplit"
(cd "$work/boolsplit" && ./cleanup)
"$here/assemble.sh" "$work/boolsplit" > /dev/null

jobs=$(nproc 2> /dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
if ! MAKEFLAGS="-j$jobs" R CMD INSTALL --no-docs --no-multiarch -l "$work/lib" \
    "$work/boolsplit" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "R CMD INSTALL of the boolsplit package failed" >&2
  exit 1
fi

if [ -n "${1:-}" ]; then
  BOOLSPLIT_CLI=$1
  export BOOLSPLIT_CLI
fi
# the library's table of option readings and refusals, which every front end follows
: "${BOOLSPLIT_OPTIONS_TABLE:=$(cd "$here/../.." && pwd)/tests/options_table.json}"
export BOOLSPLIT_OPTIONS_TABLE
cd "$work/boolsplit/tests"
R_LIBS="$work/lib" Rscript -e '
  library(testthat)
  test_dir("testthat", package = "boolsplit", load_package = "installed",
           reporter = "summary", stop_on_failure = TRUE)'
