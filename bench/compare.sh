#!/usr/bin/env bash
# The command-line tool before and after: builds git ref BEFORE_REF and the
# tree AFTER_DIR (default: this working tree), both Release, writes the
# workloads as CSV files, runs each workload through both tools, alternating
# before and after, COMPARE_RUNS times each (default 3), and prints a
# markdown table of the median seconds with the ratio after / before. Every
# run's JSON report must give the model and the scores of the before tool's
# first run (the fields both tools write, times left out): exit status 1
# when one does not.
#
#   bench/compare.sh BEFORE_REF [AFTER_DIR]
#
# Everything goes under build-compare/ of this repository: before-src/ (the
# ref's files, from git archive), before/ and after/ (the builds), data/
# (the CSV files of bench/workload_csv.cpp), runs/ (every JSON report and
# time) and table.md. COMPARE_JOBS sets the build's parallel jobs (default
# 4); COMPARE_ROWS, a regular expression, keeps only the rows whose label
# matches it. With COMPARE_RUNS=3 the runs take about ten minutes on an
# idle 15-core machine.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/compare.sh BEFORE_REF [AFTER_DIR]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
before_ref=$1
after_src=$(cd "${2:-$root}" && pwd)
runs=${COMPARE_RUNS:-3}
jobs=${COMPARE_JOBS:-4}
out=$root/build-compare
case "$runs" in '' | *[!0-9]* | 0) echo "COMPARE_RUNS must be a whole number of 1 or more" >&2; exit 2 ;; esac

git -C "$root" rev-parse --verify --quiet "$before_ref^{commit}" >/dev/null ||
  { echo "compare.sh: no commit $before_ref" >&2; exit 2; }
mkdir -p "$out"

# The ref's files (no worktree: the repository's metadata is left alone),
# kept while the ref names the same commit, so that its build is reused.
commit=$(git -C "$root" rev-parse "$before_ref^{commit}")
if [ "$(cat "$out/before-src/.compare-commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$out/before-src" "$out/before"
  mkdir -p "$out/before-src"
  git -C "$root" archive "$commit" | tar -x -C "$out/before-src"
  echo "$commit" >"$out/before-src/.compare-commit"
fi

build() {  # build SOURCE_DIR BUILD_DIR: the tool, Release
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DBOOLSPLIT_CLI=ON -DBOOLSPLIT_TESTS=OFF \
    -DBOOLSPLIT_BENCH=OFF >"$2.configure.log" 2>&1 ||
    { cat "$2.configure.log" >&2; exit 1; }
  cmake --build "$2" -j "$jobs" --target boolsplit_cli >"$2.build.log" 2>&1 ||
    { tail -40 "$2.build.log" >&2; exit 1; }
}
echo "building $before_ref into $out/before and $after_src into $out/after" >&2
build "$out/before-src" "$out/before"
build "$after_src" "$out/after"
before_tool=$out/before/cli/boolsplit
after_tool=$out/after/cli/boolsplit

# The workloads' data: the seeded generator of the benchmarks.
mkdir -p "$out/data"
"${CXX:-c++}" -std=c++17 -O2 -o "$out/workload_csv" "$root/bench/workload_csv.cpp"
for w in W1 W2 W3 W4 W5 wide survival-wide lung; do
  "$out/workload_csv" "$w" "$out/data/$w.csv"
done

regression="--response y"
survival="--time time --event event"
# label | threads (0: every core) | data | options
rows=(
  "wide regression|1|wide|$regression --max-sizes 3,1"
  "wide regression|8|wide|$regression --max-sizes 3,1"
  "W1|8|W1|$regression --max-sizes 2,2"
  "W2 (survival)|8|W2|$survival --max-sizes 2,2"
  "W3|8|W3|$regression --max-sizes 2,2"
  "W4|8|W4|$regression --max-terms 3 --max-sizes 2,1,1"
  "W5|8|W5|$regression --max-sizes 2,2"
  "survival wide|8|survival-wide|$survival --max-sizes 3,1"
  "W1, 1000 permutations|1|W1|$regression --max-sizes 2,2 --permutations 1000"
  "W1, 1000 permutations|8|W1|$regression --max-sizes 2,2 --permutations 1000"
  "lung-like survival, 199 permutations, 10 folds|0|lung|$survival --permutations 199 --cv 10"
  "lung-like survival, 199 permutations, 10 folds|1|lung|$survival --permutations 199 --cv 10"
)

rm -rf "$out/runs"
mkdir -p "$out/runs"
now() { date +%s.%N; }
one_run() {  # one_run TOOL DATA THREADS OPTIONS JSON_FILE: prints the seconds
  local start end
  start=$(now)
  # shellcheck disable=SC2086  # the options are words
  "$1" search "$out/data/$2.csv" $4 --threads "$3" --json --quiet >"$5" ||
    { echo "compare.sh: $1 failed on $2 ($4 --threads $3)" >&2; exit 1; }
  end=$(now)
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }'
}
# COMPARE_ROWS (an extended regular expression): only the rows whose
# label matches it.
if [ -n "${COMPARE_ROWS:-}" ]; then
  kept=()
  for row in "${rows[@]}"; do
    if [[ "${row%%|*}" =~ $COMPARE_ROWS ]]; then kept+=("$row"); fi
  done
  rows=("${kept[@]}")
fi
i=0
for row in "${rows[@]}"; do
  IFS='|' read -r label threads data options <<<"$row"
  i=$((i + 1))
  echo "[$i/${#rows[@]}] $label, --threads $threads" >&2
  for r in $(seq 1 "$runs"); do
    one_run "$before_tool" "$data" "$threads" "$options" "$out/runs/$i.before.$r.json" \
      >>"$out/runs/$i.before.seconds"
    one_run "$after_tool" "$data" "$threads" "$options" "$out/runs/$i.after.$r.json" \
      >>"$out/runs/$i.after.seconds"
  done
  printf '%s\t%s\n' "$label" "$threads" >"$out/runs/$i.row"
done

status=0
python3 - "$out/runs" "${#rows[@]}" "$runs" "$before_ref" "$after_src" >"$out/table.md" <<'EOF' || status=$?
import json, statistics, sys

folder, count, runs, ref, after = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]

def differences(a, b, path=""):
    """Where two reports differ in the fields both have (times left out)."""
    if isinstance(a, dict) and isinstance(b, dict):
        out = []
        for k in a.keys() & b.keys():
            if k == "seconds" or k.endswith("_seconds"):
                continue
            out += differences(a[k], b[k], path + "." + k)
        return out
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return [path + " (lengths %d and %d)" % (len(a), len(b))]
        out = []
        for j, (x, y) in enumerate(zip(a, b)):
            out += differences(x, y, "%s[%d]" % (path, j))
        return out
    return [] if a == b else [path]

print("| workload | threads | before median s | after median s | after / before |")
print("|---|---|---|---|---|")
failed = []
for i in range(1, count + 1):
    label, threads = open("%s/%d.row" % (folder, i)).read().rstrip("\n").split("\t")
    secs = {}
    for side in ("before", "after"):
        secs[side] = [float(v) for v in open("%s/%d.%s.seconds" % (folder, i, side))]
    first = json.load(open("%s/%d.before.1.json" % (folder, i)))
    for side in ("before", "after"):
        for r in range(1, runs + 1):
            doc = json.load(open("%s/%d.%s.%d.json" % (folder, i, side, r)))
            for d in differences(first, doc)[:5]:
                failed.append("%s, %s threads, %s run %d: %s" % (label, threads, side, r, d))
    b = statistics.median(secs["before"])
    a = statistics.median(secs["after"])
    shown = "all" if threads == "0" else threads
    print("| %s | %s | %.3f | %.3f | %.2f |" % (label, shown, b, a, a / b))
print()
print("Before: %s; after: %s; medians of %d runs each, alternating." % (ref, after, runs))
if failed:
    print()
    print("REPORTS DIFFER:")
    for f in failed:
        print("- " + f)
    sys.exit(1)
print("Every report gives the same model and scores.")
EOF
cat "$out/table.md"
exit $status
