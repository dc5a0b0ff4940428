#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a while.
#   fuzz/run.sh [--build DIR] [--seconds N] [--jobs J] [--cxx CLANG++] [harness ...]
# DIR (default build-fuzz) receives the build, the working corpora
# (DIR/corpus/<harness>, grown from the committed seeds fuzz/corpus/<harness>,
# which stay as they are), the logs and any crash input (DIR/artifacts).
# N seconds per harness (default 60); J harnesses at a time (default 1).
# Exit status 1 when any harness found a crash or a broken invariant.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build=build-fuzz
seconds=60
jobs=1
cxx="${CXX_FUZZ:-}"
harnesses=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --cxx) cxx="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) harnesses+=("$1"); shift ;;
  esac
done
if [[ -z "$cxx" ]]; then
  cxx="$(command -v clang++-14 || command -v clang++ || true)"
fi
if [[ -z "$cxx" ]]; then
  echo "fuzz/run.sh: clang++ not found (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build="$(cd "$build" && pwd)"

if [[ ${#harnesses[@]} -eq 0 ]]; then
  for src in "$here"/fuzz_*.cpp; do harnesses+=("$(basename "$src" .cpp)"); done
fi
mkdir -p "$build/logs" "$build/artifacts"

run_one() {
  local name="$1"
  local seeds="$here/corpus/$name"
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$seeds"
  # -timeout: one input taking this long counts as a hang.
  "$build/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    "$corpus" "$seeds" >"$build/logs/$name.log" 2>&1
}

status=0
pids=()
names=()
finish() {
  local i="$1"
  if wait "${pids[$i]}"; then :; else
    echo "FAILED ${names[$i]}: see $build/logs/${names[$i]}.log" >&2
    grep -E "ERROR|invariant broken|SUMMARY" "$build/logs/${names[$i]}.log" | head -5 >&2 || true
    status=1
  fi
}
for name in "${harnesses[@]}"; do
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [[ ${#pids[@]} -ge $jobs ]]; then
    for i in "${!pids[@]}"; do finish "$i"; done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do finish "$i"; done

printf '%-14s %12s %10s\n' harness executions exec/s
for name in "${harnesses[@]}"; do
  log="$build/logs/$name.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  printf '%-14s %12s %10s\n' "$name" "${runs:-?}" "${rate:-?}"
done
exit $status
