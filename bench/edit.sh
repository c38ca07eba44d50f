#!/bin/sh
# Editor benchmark: whole headless wex processes that load a 15998-line real
# text, run a Global replace of a common word (or a Count of it) and quit,
# against vim's :%s/word/other/g on the same file in one run (vim -es) and
# grep -c -o -i.  Prints the times and the ratios.  Never part of the tests.
#
# Usage: bench/edit.sh BIN WORK [WORD [REPLACEMENT]]
#   BIN    the directory of the built programs
#   WORK   the benchmark's work directory
#   WORD   the word replaced and counted (default "the")
# The text is the start of vim's own documentation, joined into one file
# (vim is installed with apt-get when it is missing).  CORVEL_BENCH_RUNS
# sets how many times each process is timed in each of five rounds
# (default 10).
set -e
. "$(dirname "$0")/lib.sh"

bench_dirs "edit.sh BIN WORK [WORD [REPLACEMENT]]" "$@"
WORD=${3:-the}
OTHER=${4:-a}
RUNS=${CORVEL_BENCH_RUNS:-10}

[ -x "$BIN/wex" ] || { echo "edit.sh: $BIN/wex not built" >&2; exit 1; }
need_vim

DIR="$WORK/edit"
mkdir -p "$DIR"
TEXT="$DIR/text.txt"
vim_docs
# The editor reads lines of up to 998 characters and expands tabs; the
# text is made of ordinary lines so both programs see the same thing.
# It ends in a line of text: the editor drops empty lines at the end of a
# text it has changed.
cat "$DOCS"/*.txt | expand | cut -c1-200 | head -n 15997 > "$TEXT"
echo "The end." >> "$TEXT"
LINES=$(wc -l < "$TEXT")
BYTES=$(wc -c < "$TEXT")
cd "$DIR"

# Standard input is not left to the caller: piped text would be read
# instead of the file.
wex_global() {
  CORVEL_KEYS="F3 p \"$WORD\" Enter r \"$OTHER\" Enter g Esc F10 y" CORVEL_SCREEN_DUMP=/dev/null \
    "$BIN/wex" "$TEXT" < /dev/null
}
wex_count() {
  CORVEL_KEYS="F3 p \"$WORD\" Enter c x Esc F10" CORVEL_SCREEN_DUMP=/dev/null "$BIN/wex" "$TEXT" < /dev/null
}
vim_global() { vim -u NONE -i NONE -n -es -c "%s/$WORD/$OTHER/g" -c 'q!' "$TEXT" < /dev/null; }
grep_count() { grep -c -o -i "$WORD" "$TEXT" < /dev/null; }

# The editor really replaced every occurrence: one saving run checked
# against sed (case as the editor compares: a pattern without capitals
# matches any case).
cp "$TEXT" "$DIR/check.txt"
CORVEL_KEYS="F3 p \"$WORD\" Enter r \"$OTHER\" Enter g Esc F1 s F10" CORVEL_SCREEN_DUMP=/dev/null \
  "$BIN/wex" "$DIR/check.txt" < /dev/null > /dev/null 2>&1
case "$WORD" in *[A-Z]*) FLAGS=g ;; *) FLAGS=gI ;; esac
LC_ALL=C sed "s/$WORD/$OTHER/$FLAGS" "$TEXT" > "$DIR/sed.txt"
if cmp -s "$DIR/check.txt" "$DIR/sed.txt"; then
  echo "Global replace checked against sed: same file."
else
  echo "edit.sh: wex's Global replace differs from sed's" >&2
  exit 1
fi

OCC=$(LC_ALL=C grep -o -i "$WORD" "$TEXT" | wc -l)
echo "Text: $LINES lines, $BYTES bytes; \"$WORD\" occurs $OCC times (any case)."

# Five rounds of all four, taking turns.
{ wex_global; vim_global; wex_count; grep_count; } > /dev/null 2>&1 || true   # warm the page cache
# shellcheck disable=SC2046
set -- $(alternating_rounds 5 wex_global vim_global wex_count grep_count)
WG=$1 VG=$2 WC=$3 GC=$4

ratio() { echo "scale=2; $1 / $2" | bc -l; }
printf '%-44s %10s us\n' "wex load + Global \"$WORD\" -> \"$OTHER\" + quit" "$WG"
printf '%-44s %10s us\n' "vim -es :%s/$WORD/$OTHER/g" "$VG"
printf '%-44s %10s\n' "ratio wex / vim (goal <= 0.5)" "$(ratio "$WG" "$VG")"
printf '%-44s %10s us\n' "wex load + Count \"$WORD\" + quit" "$WC"
printf '%-44s %10s us\n' "grep -c -o -i $WORD" "$GC"
printf '%-44s %10s\n' "ratio wex / grep (goal <= 0.5)" "$(ratio "$WC" "$GC")"
