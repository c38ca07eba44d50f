#!/bin/sh
# Runs every fuzz target of a fuzz build for a while and prints, per target,
# the executions and the coverage libFuzzer reached.
#   scripts/fuzz.sh BUILD_DIR SECONDS JOBS
# Each target keeps its corpus in BUILD_DIR/fuzz-corpus/<target>, so a second
# run goes on from the first; a crash leaves its input in BUILD_DIR/fuzz-crashes
# and the script ends with status 1.  The inputs kept in the source tree under
# <subsystem>/fuzz/corpus/<target> (seeds, and inputs that once failed) are run
# first, every time.
set -u
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-2}
if [ ! -d "$build/fuzz" ] || [ -z "$(ls "$build/fuzz" 2>/dev/null)" ]; then
  echo "fuzz.sh: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
# Absolute paths: a target may change its working directory.
build=$(cd "$build" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/fuzz"
logs="$build/fuzz-logs"
mkdir -p "$logs" "$build/fuzz-crashes"

run_one() {
  target=$1
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  # libFuzzer adds what it finds to the first directory only.
  set -- "$corpus"
  for seeds in "$src"/*/fuzz/corpus/"$name" "$src"/*/*/fuzz/corpus/"$name"; do
    if [ -d "$seeds" ]; then set -- "$@" "$seeds"; fi
  done
  "$target" "$@" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$name-" >"$logs/$name.log" 2>&1
  echo $? >"$logs/$name.rc"
}

# One target per job slot; the targets are independent.
running=0
for f in "$bin"/*; do
  [ -x "$f" ] || continue
  run_one "$f" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait

status=0
printf '%-22s %12s %8s %8s %s\n' target executions cov ft result
for f in "$bin"/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  log="$logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  # The last status line ("#N DONE cov: C ft: F ...", or the last pulse).
  line=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(echo "$line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  rc=$(cat "$logs/$name.rc")
  result=ok
  if [ "$rc" != 0 ]; then
    result="FAILED (status $rc, see $log)"
    status=1
  fi
  printf '%-22s %12s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
