#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz (or in BUILD_DIR, a
# clang build configured with -DKLOVIX_FUZZ=ON, such as the sanitizer build of
# ./run-tests) and runs each one for SECONDS_EACH seconds (default 5),
# starting from a copy of its committed corpus in fuzz/corpus/<target>/.
# Inputs the fuzzers find, and the input of any fault, stay in
# BUILD_DIR/fuzz-runs/<target>/; the committed corpus is never written. Exits
# non-zero when a target crashes, hangs, leaks memory or temporary files, runs
# out of memory or breaks one of its invariants.
# Usage: scripts/run-fuzzers.sh [SECONDS_EACH [BUILD_DIR]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-5}
build=${2:-$here/build-fuzz}
if [ -n "${2:-}" ] && ! grep -qx 'KLOVIX_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "run-fuzzers: $build is not a build configured with -DKLOVIX_FUZZ=ON" >&2
  exit 1
fi
[ -z "${2:-}" ] || build=$(cd "$build" && pwd)
runs=$build/fuzz-runs
# The targets write a file or two per input; on a memory file system that
# costs far less than on disk.
tmp_parent=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp_parent=/dev/shm
tmp_root=$(mktemp -d "$tmp_parent/klovix-fuzz.XXXXXX")
trap 'rm -rf "$tmp_root"' EXIT

fuzz_targets=""
for corpus in "$here"/fuzz/corpus/*/; do
  fuzz_targets+=" fuzz_$(basename "$corpus")"
done
KLOVIX_BUILD_TARGETS=$fuzz_targets "$here/scripts/setup.sh" --tests "$build" \
  -DKLOVIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DKLOVIX_BENCH=OFF

# Runs one target in its own directory and leaves its verdict in a file, so
# that targets can run side by side.
run_target() {
  local target=$1 work=$runs/$1 tmp
  mkdir -p "$work/corpus" "$work/faults"
  tmp=$tmp_root/$target
  mkdir -p "$tmp"
  cp -- "$here/fuzz/corpus/$target"/* "$work/corpus/"
  local status=0
  (cd "$work" &&
    TMPDIR="$tmp" UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -artifact_prefix="$work/faults/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1) || status=$?
  local verdict=ok
  if [ "$status" -ne 0 ]; then
    verdict="failed with status $status"
  elif [ -n "$(ls -A "$tmp")" ]; then
    verdict="left temporary files: $(ls -A "$tmp" | head -n 3 | tr '\n' ' ')"
  fi
  rm -rf "$tmp"
  echo "$verdict" >"$work/verdict"
}

rm -rf "$runs"
mkdir -p "$runs"
targets=()
for corpus in "$here"/fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done

jobs=$(nproc)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  work=$runs/$target
  verdict=$(cat "$work/verdict" 2>/dev/null || echo "did not finish")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ "$verdict" = ok ]; then
    passed=$((passed + 1))
    echo "fuzz_$target: ok, ${execs:-?} inputs in ${seconds} s"
  else
    failed=$((failed + 1))
    echo "fuzz_$target: $verdict; log: $work/log"
    tail -n 40 "$work/log" | sed 's/^/    /'
    for fault in "$work"/faults/*; do
      [ -e "$fault" ] && echo "    input kept as $fault"
    done
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
