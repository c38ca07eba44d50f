#!/bin/sh
# Query benchmark: whole headless ixseek processes that open the index, run
# one query and exit, against whole sqlite3 processes doing an FTS5 MATCH
# (boolean and prefix queries) and rg -l -w -i (the phrase query), on the
# corpus and databases that bench/build.sh leaves behind.  Prints the times
# and the ratios.  Never part of the tests.
#
# Usage: bench/query.sh BIN WORK [CORPUS_DIR [INDEX [FTS_DB]]]
#   BIN         the directory of the built programs
#   WORK        the benchmark's work directory (as given to bench/build.sh)
#   CORPUS_DIR  the directory ixmake was run from (its file keys are
#               relative to it); default WORK/docs, as bench/build.sh makes it
#   INDEX       the index name, relative to CORPUS_DIR or absolute;
#               default WORK/run/idx
#   FTS_DB      the SQLite database holding the FTS5 table; default
#               WORK/run/fts.db
# CORVEL_BENCH_RUNS sets how many times each process is timed (default 41:
# on a shared virtual machine the medians of 21 pairs still swing by 10-20 %
# between runs, those of 61 by a few);
# CORVEL_BENCH_PHRASE the two words of the phrase and proximity queries
# (default "page table", which suits the kernel's Documentation) and
# CORVEL_BENCH_PHRASE3 a longer phrase (default "general public license").
# The phrase and proximity rows against FTS5 are medians of alternating
# pairs; run it pinned to a few cores (taskset) on a shared machine.
set -e
. "$(dirname "$0")/lib.sh"

BIN=$(cd "${1:?usage: query.sh BIN WORK [CORPUS_DIR [INDEX [FTS_DB]]]}" && pwd)
WORK=$(cd "${2:?usage: query.sh BIN WORK [CORPUS_DIR [INDEX [FTS_DB]]]}" && pwd)
RUNS=${CORVEL_BENCH_RUNS:-41}

CORPUS_DIR=${3:-$WORK/docs}
INDEX=${4:-$WORK/run/idx}
FTS_DB=${5:-$WORK/run/fts.db}

command -v sqlite3 >/dev/null 2>&1 || { echo "query.sh: sqlite3 is not installed" >&2; exit 1; }
HAVE_RG=0
command -v rg >/dev/null 2>&1 && HAVE_RG=1
[ -x "$BIN/ixseek" ] || { echo "query.sh: $BIN/ixseek not built" >&2; exit 1; }
[ -d "$CORPUS_DIR" ] || { echo "query.sh: no corpus at $CORPUS_DIR (run bench/build.sh first)" >&2; exit 1; }
[ -f "$FTS_DB" ] || { echo "query.sh: no FTS5 database at $FTS_DB" >&2; exit 1; }

FTS_TABLE=$(sqlite3 "$FTS_DB" "SELECT name FROM sqlite_master WHERE sql LIKE 'CREATE VIRTUAL TABLE%fts5%' LIMIT 1;")
[ -n "$FTS_TABLE" ] || { echo "query.sh: no FTS5 table in $FTS_DB" >&2; exit 1; }

# Every process runs from the corpus directory (ixmake's file keys are
# relative to it); absolute paths for the rest.
case "$INDEX" in /*) ;; *) INDEX=$(cd "$CORPUS_DIR" && cd "$(dirname "$INDEX")" && pwd)/$(basename "$INDEX") ;; esac
FTS_DB=$(cd "$(dirname "$FTS_DB")" && pwd)/$(basename "$FTS_DB")
cd "$CORPUS_DIR"
# What bench/build.sh wrote last (the index and table copied here) goes to
# the disk before anything is timed.
sync

# The wall time of one process alone (bench/walltime.cpp), without the
# shell and the two date processes around it that would add milliseconds
# to a query of a few; with no compiler, the shell's way.  The query
# functions run their process through "$run" when it is set.
WALLTIME=$(walltime_tool "$WORK")
run=

# One headless ixseek process: open the index, run the query, leave.
ixseek_query() {
  CORVEL_KEYS="\"q\" \"$1\" Enter Alt+X" CORVEL_SCREEN_DUMP=/dev/null $run "$BIN/ixseek" "$INDEX"
}

# The Selected count ixseek shows for a query (a check that the timed runs
# did real work).
ixseek_selected() {
  dump=$(mktemp)
  CORVEL_KEYS="\"q\" \"$1\" Enter dump Alt+X" CORVEL_SCREEN_DUMP="$dump" \
    "$BIN/ixseek" "$INDEX" >/dev/null 2>&1 || true
  sed -n 's/.* \([0-9][0-9]*\) Selected.*/\1/p' "$dump" | head -n 1
  rm -f "$dump"
}

fts_query() { $run sqlite3 "$FTS_DB" "SELECT name FROM $FTS_TABLE WHERE $FTS_TABLE MATCH '$1';"; }
rg_query() { rg -l -w -i "$1" .; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# one_us FUNCTION ARG: the wall time in microseconds of the process the
# function runs.
one_us() {
  if [ -n "$WALLTIME" ]; then
    run="$WALLTIME"
    "$1" "$2" || true
    run=
  else
    s=$(now_ns); "$1" "$2" >/dev/null 2>&1 || true; e=$(now_ns)
    echo $(( (e - s) / 1000 ))
  fi
}

# pair_medians IXQUERY FTSQUERY: RUNS alternating pairs, one ixseek process
# with IXQUERY, then one sqlite3 process with FTSQUERY, each timed alone;
# prints the two medians in microseconds ("ixseek peer"), so that a busy
# moment of the machine weighs on both alike.
pair_medians() {
  out=$(mktemp)
  # A few untimed pairs first: the files the two read, and the machine,
  # settle (right after bench/build.sh the first pairs swing by a fifth).
  i=0
  while [ "$i" -lt 5 ]; do
    one_us ixseek_query "$1" > /dev/null
    one_us fts_query "$2" > /dev/null
    i=$((i + 1))
  done
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    echo "a $(one_us ixseek_query "$1")" >> "$out"
    echo "b $(one_us fts_query "$2")" >> "$out"
    i=$((i + 1))
  done
  for k in a b; do
    grep "^$k " "$out" | cut -d' ' -f2 | sort -n |
      awk '{ v[NR] = $1 } END { printf "%d ", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  done
  rm -f "$out"
  echo
}

report() {  # name ixseek_us peer_us peer_name ixseek_files peer_files
  printf '%-9s ixseek %8d us (%s files)   %-7s %8d us (%s files)   ixseek/%s = %s\n' \
    "$1" "$2" "$5" "$4" "$3" "$6" "$4" "$(ratio "$2" "$3")"
}

BOOL_IX="memory and allocation"
BOOL_FTS="memory AND allocation"
PREFIX="alloc*"
PHRASE_WORDS=${CORVEL_BENCH_PHRASE:-page table}
PHRASE3_WORDS=${CORVEL_BENCH_PHRASE3:-general public license}
NEAR_A=${PHRASE_WORDS%% *}
NEAR_B=${PHRASE_WORDS#* }

echo "Query benchmark: corpus $CORPUS_DIR, index $INDEX, $RUNS runs each (whole processes)"

t_ix=$(time_runs ixseek_query "$BOOL_IX")
t_peer=$(time_runs fts_query "$BOOL_FTS")
report boolean "$t_ix" "$t_peer" fts5 "$(ixseek_selected "$BOOL_IX")" "$(fts_query "$BOOL_FTS" | wc -l)"

t_ix=$(time_runs ixseek_query "$PREFIX")
t_peer=$(time_runs fts_query "$PREFIX")
report prefix "$t_ix" "$t_peer" fts5 "$(ixseek_selected "$PREFIX")" "$(fts_query "$PREFIX" | wc -l)"

t_ix=$(time_runs ixseek_query "\\\"$PHRASE_WORDS\\\"")
if [ "$HAVE_RG" = 1 ]; then
  t_peer=$(time_runs rg_query "$PHRASE_WORDS")
  report phrase "$t_ix" "$t_peer" rg "$(ixseek_selected "\\\"$PHRASE_WORDS\\\"")" "$(rg_query "$PHRASE_WORDS" | wc -l)"
fi

# FTS5's positional index on the same phrases and on the words within three
# words of each other: medians of alternating pairs.
for q in "$PHRASE_WORDS" "$PHRASE3_WORDS"; do
  set -- $(pair_medians "\\\"$q\\\"" "\"$q\"")
  report phrase "$1" "$2" fts5 "$(ixseek_selected "\\\"$q\\\"")" "$(fts_query "\"$q\"" | wc -l)"
done

set -- $(pair_medians "$NEAR_A .3. $NEAR_B" "NEAR($NEAR_A $NEAR_B, 3)")
report near "$1" "$2" fts5 "$(ixseek_selected "$NEAR_A .3. $NEAR_B")" "$(fts_query "NEAR($NEAR_A $NEAR_B, 3)" | wc -l)"

echo "Targets: boolean and prefix no slower than FTS5 (ratio <= 1), phrase no slower than rg -l, phrase and near no slower than FTS5 (ratio <= 1)."
