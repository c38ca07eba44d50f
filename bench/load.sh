#!/bin/sh
# Editor load benchmark: whole headless wex processes that load a
# 15998-line real text, go to its end (Ctrl-End) and quit, against
# vim -es -c 'normal G' -c 'q!' on the same file, in one run.  Prints the
# average times, their ratio and the peak memory of each.  Never part of
# the tests.
#
# Usage: bench/load.sh BIN WORK
#   BIN    the directory of the built programs
#   WORK   the benchmark's work directory
# The text is vim's own documentation as it is shipped (TABs, long lines),
# cut to 15998 lines.  vim is installed with apt-get when it is missing;
# peak memory needs /usr/bin/time (GNU time).  CORVEL_BENCH_RUNS sets how
# many times each process is timed in each of five rounds (default 10).
set -e
. "$(dirname "$0")/lib.sh"

bench_dirs "load.sh BIN WORK" "$@"
RUNS=${CORVEL_BENCH_RUNS:-10}

[ -x "$BIN/wex" ] || { echo "load.sh: $BIN/wex not built" >&2; exit 1; }
need_vim

DIR="$WORK/load"
mkdir -p "$DIR"
TEXT="$DIR/text.txt"
vim_docs
cat "$DOCS"/*.txt | head -n 15998 > "$TEXT"
LINES=$(wc -l < "$TEXT")
BYTES=$(wc -c < "$TEXT")
cd "$DIR"

wex_end() { CORVEL_KEYS="Ctrl+End F10" CORVEL_SCREEN_DUMP=/dev/null "$BIN/wex" "$TEXT" < /dev/null; }
vim_end() { vim -u NONE -i NONE -n -es -c 'normal G' -c 'q!' "$TEXT" < /dev/null; }

# The editor really got to the end: its last screen shows the line after
# the last one.
CORVEL_KEYS="Ctrl+End dump:end F10" CORVEL_SCREEN_DUMP="$DIR/dump.txt" "$BIN/wex" "$TEXT" \
  < /dev/null > /dev/null 2>&1 || true
want=$(printf 'Line %5d' $((LINES + 1)))
if ! grep -q "$want" "$DIR/dump.txt"; then
  echo "load.sh: wex did not reach the end of the text ($want)" >&2
  exit 1
fi
rm -f "$DIR/dump.txt"

wex_end; vim_end   # warm the page cache
# Five rounds of both, taking turns.
ROUNDS=5
# shellcheck disable=SC2046
set -- $(alternating_rounds "$ROUNDS" wex_end vim_end)
W=$1 V=$2
WM=$(peak_kb env CORVEL_KEYS="Ctrl+End F10" CORVEL_SCREEN_DUMP=/dev/null "$BIN/wex" "$TEXT")
VM=$(peak_kb vim -u NONE -i NONE -n -es -c 'normal G' -c 'q!' "$TEXT")

echo "text: $LINES lines, $BYTES bytes; $((RUNS * ROUNDS)) runs each"
printf 'wex load, Ctrl-End, quit:  %8d us  peak %s KB\n' "$W" "$WM"
printf 'vim -es normal G, q!:      %8d us  peak %s KB\n' "$V" "$VM"
awk -v w="$W" -v v="$V" 'BEGIN { printf "time ratio wex/vim: %.2f (goal: at most 0.50)\n", w / v }'
if [ "$WM" != "?" ] && [ "$VM" != "?" ]; then
  awk -v w="$WM" -v v="$VM" 'BEGIN { printf "memory ratio wex/vim: %.2f\n", w / v }'
fi
