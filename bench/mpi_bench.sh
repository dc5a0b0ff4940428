#!/usr/bin/env bash
# Processes x threads of boolsplit-mpi on one machine (make bench builds
# the tools; this script is run by hand, it is not part of make test):
#   bench/mpi_bench.sh [BUILD_DIR]      (default: build)
# Writes the workloads as CSV files into a temporary folder:
#   W5   n = 100000, nv = 40, --max-sizes 2,2 (regression)
#   W5b  n = 100000, nv = 60, --max-sizes 2,2 (regression)
# and runs each as 1x15, 3x5, 5x3 and 15x1 (processes x threads), printing
# the wall time and each rank's figures (BOOLSPLIT_MPI_STATS=1: bytes
# exchanged, seconds in MPI calls, chunks). --bind-to none: Open MPI binds a
# process to one core when it starts two or fewer, which would leave the
# threads of 1x15 on one core.
set -euo pipefail
build="${1:-build}"
tool="$build/cli/boolsplit-mpi"
[[ -x "$tool" ]] || { echo "mpi_bench.sh: $tool not built (needs Open MPI)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 BOOLSPLIT_MPI_STATS=1

python3 - "$work" <<'PY'
import random, sys
for name, n, nv in (("W5", 100000, 40), ("W5b", 100000, 60)):
    rng = random.Random(20240611)
    with open(f"{sys.argv[1]}/{name}.csv", "w") as f:
        f.write(",".join([f"x{j}" for j in range(1, nv + 1)] + ["y"]) + "\n")
        for _ in range(n):
            x = [rng.getrandbits(1) for _ in range(nv)]
            planted = (x[0] and x[1]) or x[2]
            f.write(",".join(map(str, x)) + f",{(1.0 if planted else 0.0) + rng.gauss(0, 1):.4f}\n")
PY

for w in W5 W5b; do
  for pt in 1x15 3x5 5x3 15x1; do
    p=${pt%x*}; t=${pt#*x}
    start=$(date +%s.%N)
    mpirun --oversubscribe --bind-to none -np "$p" "$tool" search "$work/$w.csv" --response y --max-sizes 2,2 \
      --threads "$t" -q > "$work/out.txt" 2> "$work/err.txt"
    end=$(date +%s.%N)
    printf '%s %s: %.2f s\n' "$w" "$pt" "$(echo "$end - $start" | bc)"
    grep 'rank' "$work/err.txt" | sed 's/^/    /'
  done
done
