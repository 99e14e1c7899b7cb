#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets in build-sanitize/ and runs
# each from its corpus for SECONDS (default 30), two at a time.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: tests/fuzz/*_fuzz.cpp)
# New inputs go to build-sanitize/fuzz/TARGET/corpus/, never into the tree; a
# finding is written to build-sanitize/fuzz/TARGET/ and fails the run.
source "$(dirname "$0")/setup.sh"
seconds=${1:-30}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$ROOT"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    targets+=("$name")
  done
fi

configure_sanitize_build
fuzzers=()
for t in "${targets[@]}"; do fuzzers+=("${t}_fuzzer"); done
build_in "$SANITIZE_BUILD" "${fuzzers[@]}"

# One target: its own corpus folder first, where libFuzzer adds what it
# finds; the seeds and the earlier findings are read from the tree.
run_target() {
  local t=$1 work="$SANITIZE_BUILD/fuzz/$1"
  local folders=("$work/corpus" "$ROOT/tests/fuzz/corpus/$t")
  [ -d "$ROOT/tests/fuzz/regressions/$t" ] && folders+=("$ROOT/tests/fuzz/regressions/$t")
  mkdir -p "$work/corpus"
  "$SANITIZE_BUILD/tests/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "${folders[@]}" >"$work/log" 2>&1
}

declare -A status
pending=("${targets[@]}")
while [ ${#pending[@]} -gt 0 ]; do
  batch=("${pending[@]:0:2}")
  pending=("${pending[@]:2}")
  pids=()
  for t in "${batch[@]}"; do
    run_target "$t" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if wait "${pids[$i]}"; then status[${batch[$i]}]=0; else status[${batch[$i]}]=1; fi
  done
done

failed=0
printf '%-16s %12s %8s %10s  %s\n' TARGET EXECUTIONS SECONDS CORPUS RESULT
for t in "${targets[@]}"; do
  log="$SANITIZE_BUILD/fuzz/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  units=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ "${status[$t]}" -eq 0 ]; then
    result=ok
  else
    result="FINDING, see $log"
    failed=1
  fi
  printf '%-16s %12s %8s %10s  %s\n' "$t" "${runs:-?}" "${time:-?}" "${units:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    [ "${status[$t]}" -eq 0 ] && continue
    echo
    echo "=== $t"
    grep -E -A25 'ERROR: |invariant broken|deadly signal|Test unit written' "$SANITIZE_BUILD/fuzz/$t/log" | head -60 || true
  done
  echo
  echo "Keep each finding's input in tests/fuzz/regressions/TARGET/ once it is fixed."
fi
exit "$failed"
