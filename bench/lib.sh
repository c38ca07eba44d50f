# Pieces shared by the benchmark scripts; sourced by them, never run alone.
# Messages name the script that sourced this file.
BENCH=$(basename "$0")
BENCH_DIR=$(cd "$(dirname "$0")" && pwd)

# bench_dirs USAGE BIN WORK: sets BIN and WORK to absolute paths, WORK made
# when it is missing; without them the script stops with USAGE.
bench_dirs() {
  BIN=$(cd "${2:?usage: $1}" && pwd)
  mkdir -p "${3:?usage: $1}"
  WORK=$(cd "$3" && pwd)
}

now_ns() { date +%s%N; }

# walltime_tool DIR: the path of bench/walltime.cpp built in DIR (built when
# missing or older than its source), or nothing when there is no compiler.
walltime_tool() {
  src="$BENCH_DIR/walltime.cpp"
  tool="$1/walltime"
  if [ ! -x "$tool" ] || [ "$src" -nt "$tool" ]; then
    c++ -O2 -std=c++20 -o "$tool" "$src" 2>/dev/null || { rm -f "$tool"; return 0; }
  fi
  echo "$tool"
}

# Average wall time in microseconds of RUNS runs of a command.
time_runs() {
  start=$(now_ns)
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    "$@" >/dev/null 2>&1 || true
    i=$((i + 1))
  done
  end=$(now_ns)
  echo $(( (end - start) / 1000 / RUNS ))
}

# alternating_rounds ROUNDS COMMAND...: ROUNDS rounds of time_runs of each
# command (one word each) in turn, so that a busy moment of the machine
# weighs on each alike.  Prints each command's average over the rounds in
# microseconds, on one line in the order given.
alternating_rounds() {
  rounds=$1
  shift
  r=0
  while [ "$r" -lt "$rounds" ]; do
    for cmd in "$@"; do printf '%s ' "$(time_runs "$cmd")"; done
    echo
    r=$((r + 1))
  done | awk '{ for (k = 1; k <= NF; k++) s[k] += $k; n = NF }
    END { for (k = 1; k <= n; k++) printf "%d%s", s[k] / NR, (k < n ? " " : "\n") }'
}

# Peak resident memory in KB of one run of a command (GNU time), or "?".
peak_kb() {
  if [ -x /usr/bin/time ]; then
    mem=$(mktemp)
    /usr/bin/time -f '%M' -o "$mem" "$@" < /dev/null > /dev/null 2>&1 || true
    tail -n 1 "$mem"
    rm -f "$mem"
  else
    echo "?"
  fi
}

# need_vim: vim, installed with apt-get when it is missing (as root only).
need_vim() {
  if ! command -v vim >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
      apt-get install -y vim >/dev/null
    else
      echo "$BENCH: vim is missing; run: apt-get install vim" >&2
      exit 1
    fi
  fi
}

# vim_docs: sets DOCS to the directory of vim's own documentation.
vim_docs() {
  DOCS=$(ls -d /usr/share/vim/vim*/doc 2>/dev/null | head -n 1)
  [ -n "$DOCS" ] || { echo "$BENCH: no vim documentation found" >&2; exit 1; }
}
