#!/bin/sh
# Pop-up host benchmark: output throughput of `jexrun notes cat FILE` against
# plain `cat FILE` and against tmux running the same, each on a stand-in
# terminal (bench/popup_bench.cpp: a pseudo-terminal of 80 x 24 read as fast
# as it comes, answering the cursor and device queries a terminal answers),
# in one run; and the time from the hot key to the notes drawn.  Prints the
# times and the ratios.  Never part of the tests.
#
# Usage: bench/popup.sh BIN WORK
# The file is this project's sources joined until it holds about 24 MB.
# CORVEL_BENCH_RUNS sets how many times each command is timed (default 5;
# the best time counts, the machine may be busy).
set -e
. "$(dirname "$0")/lib.sh"

bench_dirs "popup.sh BIN WORK" "$@"
RUNS=${CORVEL_BENCH_RUNS:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)

[ -x "$BIN/jexrun" ] || { echo "popup.sh: $BIN/jexrun not built" >&2; exit 1; }
command -v tmux >/dev/null 2>&1 || { echo "popup.sh: tmux is missing" >&2; exit 1; }

DIR="$WORK/popup"
mkdir -p "$DIR"
cd "$DIR"
c++ -O2 -std=c++20 -o popup_bench "$ROOT/bench/popup_bench.cpp"

FILE="$DIR/big.txt"
if [ ! -s "$FILE" ]; then
  find "$ROOT" -path "$ROOT/build*" -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.md' \) -type f -print |
    sort | xargs cat > one.txt
  : > "$FILE"
  while [ "$(wc -c < "$FILE")" -lt 24000000 ]; do cat one.txt >> "$FILE"; done
  rm -f one.txt
fi
BYTES=$(wc -c < "$FILE")
# An empty pile: no notes, next number 1, the signature.
printf '\000\000\001\000Jex' > notes.jex
head -c 37 /dev/zero >> notes.jex

export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color
unset TMUX

best() {
  b=""
  i=0
  while [ $i -lt "$RUNS" ]; do
    t=$(./popup_bench run "$@")
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    i=$((i + 1))
  done
  echo "$b"
}

CAT=$(best cat "$FILE")
JEX=$(best "$BIN/jexrun" notes cat "$FILE")
TMX=$(best tmux -L corvel-bench-$$ -f /dev/null new-session cat "$FILE")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "pop-up host: $BYTES bytes through a terminal, best of $RUNS"
printf '  cat                    %10.1f ms\n' "$CAT"
printf '  jexrun notes cat       %10.1f ms   %s x cat\n' "$JEX" "$(ratio "$JEX" "$CAT")"
printf '  tmux new-session cat   %10.1f ms   %s x cat\n' "$TMX" "$(ratio "$TMX" "$CAT")"
printf '  jexrun / tmux          %10s\n' "$(ratio "$JEX" "$TMX")"

# Hot key to the notes drawn (the status line written), over a program
# waiting for input and over less; 20 pop-ups each.
for prog in "sh -c read" "less $FILE"; do
  # shellcheck disable=SC2086
  set -- $prog
  if [ "$1" = sh ]; then
    R=$(./popup_bench hotkey "Free" 20 "$BIN/jexrun" notes sh -c 'read x')
  else
    R=$(./popup_bench hotkey "Free" 20 "$BIN/jexrun" notes less "$FILE")
  fi
  printf '  hot key to notes drawn over %-6s %s ms mean, %s ms worst\n' "$1" "${R% *}" "${R#* }"
done
