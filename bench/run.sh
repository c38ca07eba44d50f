#!/bin/sh
# Runs every benchmark on one real corpus and prints the ratios against the
# peer tools.  Never part of the tests.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$ROOT/$BUILD/bin"
WORK=${CORVEL_BENCH_DIR:-/tmp/corvel-bench}
mkdir -p "$WORK"
"$ROOT/bench/build.sh" "$BIN" "$WORK"
if [ -x "$ROOT/bench/query.sh" ]; then
  "$ROOT/bench/query.sh" "$BIN" "$WORK"
fi
if [ -x "$ROOT/bench/edit.sh" ]; then
  "$ROOT/bench/edit.sh" "$BIN" "$WORK"
fi
if [ -x "$ROOT/bench/popup.sh" ]; then
  "$ROOT/bench/popup.sh" "$BIN" "$WORK"
fi
