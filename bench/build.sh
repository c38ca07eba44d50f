#!/bin/sh
# ixmake against SQLite FTS5 on a real corpus, as whole processes, the
# times medians of CORVEL_BENCH_RUNS alternating rounds (default 10):
#
#   bench/build.sh BIN_DIR WORK_DIR
#
# Rows: a fresh build as typed (with its peak memory) and with /F giving the
# file count, against an FTS5 table fts5(name, body) filled with readfile()
# in one transaction, and against the floor (bench/floor_bench.cpp: every
# file read, split and hashed as the builder's scan does, and a word file of
# the same size written); the unchanged re-run against a loop that only stats
# the files; the re-run after touching 1 % of the files against FTS5
# deleting and inserting them again.  /F is also set against as typed in
# rounds of their own, the two back to back: each round's ratio, then their
# median.  Then the same for 4 and 8 copies of the tree (two rounds each),
# with how each figure grows.  The query rows are bench/query.sh's.
#
# The corpus: the .rst and .txt files of the Linux kernel's Documentation
# tree when a linux-source tarball is installed; otherwise the largest real
# text on any Debian machine: the text files under /usr/share/doc (gzipped
# ones unpacked, files over 100 KB left out) and the man5 and man8 pages,
# unpacked.  It is made once in WORK_DIR/docs and reused.
set -e
. "$(dirname "$0")/lib.sh"
BIN=$(cd "${1:-build/bin}" && pwd)
WORK=${2:-/tmp/corvel-bench}
# An even count: the build as typed and the one with /F each go first in
# half the rounds.
RUNS=${CORVEL_BENCH_RUNS:-10}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
command -v sqlite3 >/dev/null || { echo "bench/build.sh: sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }

DOCS="$WORK/docs"
TARBALL=$(ls /usr/src/linux-source-*.tar.* 2>/dev/null | head -n 1 || true)
if [ ! -f "$DOCS/.extracted" ]; then
  rm -rf "$DOCS" "$WORK/extract"
  if [ -n "$TARBALL" ]; then
    echo "Extracting Documentation/ from $TARBALL ..."
    mkdir -p "$WORK/extract"
    tar -xf "$TARBALL" -C "$WORK/extract" --wildcards '*/Documentation/*'
    mv "$WORK"/extract/*/Documentation "$DOCS"
    rm -rf "$WORK/extract"
    echo "Linux Documentation *.rst, *.txt" > "$DOCS/.extracted"
  else
    echo "No linux-source tarball: making the corpus from /usr/share/doc and man5, man8 ..."
    mkdir -p "$DOCS"
    (cd /usr/share/doc && find . -type f \( -name '*.txt' -o -name '*.md' -o -name '*.rst' -o -name '*.gz' \
        -o -name 'README*' -o -name 'NEWS*' -o -name 'copyright' -o -name 'changelog*' \)) | sort |
      while IFS= read -r f; do
        mkdir -p "$DOCS/$(dirname "$f")"
        case "$f" in
          *.gz) zcat "/usr/share/doc/$f" > "$DOCS/${f%.gz}.txt" 2>/dev/null || rm -f "$DOCS/${f%.gz}.txt" ;;
          *.txt | *.md | *.rst) cp "/usr/share/doc/$f" "$DOCS/$f" ;;
          *) cp "/usr/share/doc/$f" "$DOCS/$f.txt" ;;
        esac
      done
    find "$DOCS" -type f -size +100k -delete
    for s in 5 8; do
      mkdir -p "$DOCS/man/man$s"
      for f in /usr/share/man/man$s/*.gz; do
        [ -f "$f" ] && zcat "$f" > "$DOCS/man/man$s/$(basename "$f" .gz).txt" 2>/dev/null || true
      done
    done
    echo "/usr/share/doc text and man5, man8 pages" > "$DOCS/.extracted"
  fi
fi
CORPUS_NAME=$(cat "$DOCS/.extracted")
[ -n "$CORPUS_NAME" ] || CORPUS_NAME="Linux Documentation *.rst, *.txt"

RUN="$WORK/run"
rm -rf "$RUN"
mkdir -p "$RUN"
cd "$DOCS"
# Relative paths from inside the tree keep the file keys short.
case "$CORPUS_NAME" in
  Linux*) find . -type f \( -name '*.rst' -o -name '*.txt' \) ;;
  *) find . -type f ! -name '.extracted' ;;
esac | sed 's|^\./||' | sort > "$RUN/list"

now_us() { echo $(($(date +%s%N) / 1000)); }
# timed FILE [-i INPUT] COMMAND ARGS...: runs the command (reading INPUT,
# or nothing) and adds its wall time in microseconds to FILE, taken by
# bench/walltime.cpp around the process alone (a shell and two date
# processes around it would add milliseconds).  What the commands before
# it wrote goes to the disk first (untimed): a run that writes tens of
# megabytes must not pay for the write-back of the run before it.
WALLTIME=$(walltime_tool "$WORK")
timed() {
  out=$1
  shift
  input=/dev/null
  if [ "$1" = "-i" ]; then
    input=$2
    shift 2
  fi
  sync
  if [ -n "$WALLTIME" ]; then
    "$WALLTIME" -i "$input" "$@" >> "$out" || true
  else
    s=$(now_us)
    "$@" < "$input" > /dev/null 2>&1 || true
    e=$(now_us)
    echo $((e - s)) >> "$out"
  fi
}
# The median of FILE's times, in seconds.
median() {
  sort -n "$1" | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# paired_ratio A B: the median of the rounds' ratios B / A (line k of file B
# over line k of file A), with the middle half of them.
paired_ratio() {
  paste "$1" "$2" | awk '$1 > 0 { printf "%.4f\n", $2 / $1 }' | sort -n | awk '{ r[NR] = $1 }
    END { n = NR; if (!n) { print "-"; exit }
      m = (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
      printf "%.2f (middle half %.2f-%.2f)", m, r[int((n + 3) / 4)], r[int((3 * n + 3) / 4)] }'
}
percent() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f %%", 100 * a / b; else print "-" }'; }
# Peak memory of a command (a shell text) in MiB, or "?".
peak_mib() {
  kb=$(peak_kb sh -c "$*")
  if [ "$kb" = "?" ]; then echo "?"; else awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }'; fi
}
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# fts_sql LIST: the statements that fill an FTS5 table from the files.
fts_sql() {
  echo "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
  echo "CREATE VIRTUAL TABLE t USING fts5(name, body);"
  echo "BEGIN;"
  sed "s/'/''/g; s/.*/INSERT INTO t VALUES('&', readfile('&'));/" "$1"
  echo "COMMIT;"
}
# fts_update_sql LIST: delete and insert again every 100th file of the
# list (the rows of the table are numbered in the order of the list).
fts_update_sql() {
  echo "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
  echo "BEGIN;"
  awk 'NR % 100 == 1 { n = $0; gsub("\047", "\047\047", n)
    printf "DELETE FROM t WHERE rowid = %d; INSERT INTO t(rowid, name, body) VALUES(%d, \047%s\047, readfile(\047%s\047));\n", NR, NR, n, n }' "$1"
  echo "COMMIT;"
}

# measure TAG DIR LIST ROUNDS [COPIES [PAIRS]]: every row for one corpus
# (files relative to DIR, COPIES copies of the tree); with PAIRS 1 also the
# rounds of /F and as typed back to back.  The medians go into $RUN/TAG.*.
measure() {
  tag=$1 dir=$2 list=$3 rounds=$4 copies=${5:-1} pairs=${6:-0}
  r="$RUN/$tag"
  files=$(wc -l < "$list")
  rm -f "$r".t.*
  fts_sql "$list" > "$r.fts.sql"
  # The copies of the tree are hard links: a file touched in one copy is
  # touched in all, so one file in 100 x copies is touched, which changes
  # 1 % of the files.
  awk -v step=$((100 * copies)) 'NR % step == 1' "$list" > "$r.touch"
  fts_update_sql "$list" > "$r.ftsu.sql"
  cd "$dir"
  after_fts() {
    rm -f "$r"-settle.*
    "$BIN/ixmake" "$r-settle" "@$list" > /dev/null 2>&1 || true
    rm -f "$r"-settle.*
  }
  # The floor writes a word file of the size the build writes.
  rm -f "$r"-ix.*
  "$BIN/ixmake" "$r-ix" "@$list" > /dev/null 2>&1 || true
  wdt_bytes=$(wc -c < "$r-ix.wdt")
  i=0
  while [ "$i" -lt "$rounds" ]; do
    rm -f "$r"-ix.* "$r"-ixf.* "$r.fts.db" "$r.floor.wdt"
    # The build as typed and the one with /F take turns before and after
    # FTS5.  The process just after FTS5 runs slower on a virtual machine
    # (by 5 to 30 %, more on the larger trees, whatever it is), so an
    # untimed build takes that place: with one round, as for the copies of
    # the tree, /F would otherwise always pay for it.
    if [ $((i % 2)) -eq 0 ]; then
      timed "$r.t.fresh" "$BIN/ixmake" "$r-ix" "@$list"
      timed "$r.t.fts" -i "$r.fts.sql" sqlite3 "$r.fts.db"
      after_fts
      timed "$r.t.freshf" "$BIN/ixmake" "$r-ixf" "@$list" "/F$files"
    else
      timed "$r.t.freshf" "$BIN/ixmake" "$r-ixf" "@$list" "/F$files"
      timed "$r.t.fts" -i "$r.fts.sql" sqlite3 "$r.fts.db"
      after_fts
      timed "$r.t.fresh" "$BIN/ixmake" "$r-ix" "@$list"
    fi
    if [ -n "$FLOOR" ]; then timed "$r.t.floor" "$FLOOR" "$list" "$r.floor.wdt" "$wdt_bytes"; else echo 0 >> "$r.t.floor"; fi
    i=$((i + 1))
  done
  rm -f "$r.floor.wdt"
  # /F against as typed back to back, nothing between them: the minutes of
  # a virtual machine drift, and each round gives a ratio of its own.
  if [ "$pairs" = 1 ]; then
    i=0
    while [ "$i" -lt "$rounds" ]; do
      rm -f "$r"-ix.* "$r"-ixf.*
      if [ $((i % 2)) -eq 0 ]; then
        timed "$r.t.pfresh" "$BIN/ixmake" "$r-ix" "@$list"
        timed "$r.t.pfreshf" "$BIN/ixmake" "$r-ixf" "@$list" "/F$files"
      else
        timed "$r.t.pfreshf" "$BIN/ixmake" "$r-ixf" "@$list" "/F$files"
        timed "$r.t.pfresh" "$BIN/ixmake" "$r-ix" "@$list"
      fi
      i=$((i + 1))
    done
    rm -f "$r"-ixf.*
    median "$r.t.pfresh" > "$r.m.pfresh"
    median "$r.t.pfreshf" > "$r.m.pfreshf"
    paired_ratio "$r.t.pfresh" "$r.t.pfreshf" > "$r.m.pratio"
  fi
  rm -f "$r"-ix.*
  PEAK=$(peak_mib "'$BIN/ixmake' '$r-ix' '@$list'")
  echo "$PEAK" > "$r.peak"
  rm -f "$r"-ix.*
  "$BIN/ixmake" "$r-ix" "@$list" > "$r.fresh.out" 2>&1 || true
  wc -c < "$r-ix.wdt" > "$r.wdt"
  tr '\n' '\0' < "$list" | xargs -0 cat | wc -c > "$r.bytes"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    timed "$r.t.again" "$BIN/ixmake" "$r-ix" "@$list"
    timed "$r.t.stat" sh -c "tr '\\n' '\\0' < '$list' | xargs -0 stat --format= "
    i=$((i + 1))
  done
  # The 1 % update: the index and the FTS5 table as built, the listed files
  # given an older stamp (their bytes stay).  The lock file goes with the
  # index: it holds what the last run noted of it, as before any update.
  mkdir -p "$r.saved"
  cp "$r"-ix.fdt "$r"-ix.fix "$r"-ix.wdt "$r"-ix.wix "$r"-ix.ixl "$r.fts.db" "$r.saved/"
  # The touched files get their own stamps back afterwards: the corpus may
  # be shared with other runs.
  mkdir -p "$r.stamps"
  k=0
  while IFS= read -r f; do touch -r "$f" "$r.stamps/$k"; k=$((k + 1)); done < "$r.touch"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    rm -f "$r-ix.ixj"
    for x in fdt fix wdt wix ixl; do cp "$r.saved/$(basename "$r")-ix.$x" "$r-ix.$x"; done
    cp "$r.saved/$(basename "$r").fts.db" "$r.fts.db"
    tr '\n' '\0' < "$r.touch" | xargs -0 touch -d '2001-01-01 00:00:00'
    timed "$r.t.update" "$BIN/ixmake" "$r-ix" "@$list"
    timed "$r.t.ftsu" -i "$r.ftsu.sql" sqlite3 "$r.fts.db"
    i=$((i + 1))
  done
  k=0
  while IFS= read -r f; do touch -r "$r.stamps/$k" "$f"; k=$((k + 1)); done < "$r.touch"
  for k in fresh fts freshf floor again stat update ftsu; do median "$r.t.$k" > "$r.m.$k"; done
  echo "$files" > "$r.files"
  cd "$WORK"
}
m() { cat "$RUN/$1.m.$2"; }

# The floor of a fresh build (bench/floor_bench.cpp), built in the build tree
# of BIN when it is not there yet.
FLOOR="$BIN/floor_bench"
[ -x "$FLOOR" ] || cmake --build "$BIN/.." --target floor_bench > /dev/null 2>&1 || true
[ -x "$FLOOR" ] || { echo "bench/build.sh: no floor_bench (cmake --build BUILD --target floor_bench); the floor row is left out" >&2; FLOOR=; }

measure x1 "$DOCS" "$RUN/list" "$RUNS" 1 1
FILES=$(cat "$RUN/x1.files")
echo
echo "Corpus: $FILES files, $(mib "$(cat "$RUN/x1.bytes")") MiB ($CORPUS_NAME); medians of $RUNS alternating rounds, whole processes"
echo "| run | Corvel | peer | ratio |"
echo "|---|---|---|---|"
echo "| fresh build, as typed | $(m x1 fresh) s, peak $(cat "$RUN/x1.peak") MiB (word file $(mib "$(cat "$RUN/x1.wdt")") MiB) | FTS5 $(m x1 fts) s | $(ratio "$(m x1 fresh)" "$(m x1 fts)") of FTS5's time (goal 0.5) |"
echo "| fresh build, /F$FILES | $(m x1 freshf) s | FTS5 | $(ratio "$(m x1 freshf)" "$(m x1 fts)") of FTS5's time; $(ratio "$(m x1 freshf)" "$(m x1 fresh)") of as typed (goal 1) |"
echo "| /F$FILES and as typed back to back, $RUNS rounds | /F $(m x1 pfreshf) s, as typed $(m x1 pfresh) s | | /F / as typed in each round: $(m x1 pratio) (goal 1) |"
[ -n "$FLOOR" ] && echo "| floor: read, split and hash every word, write a word file of the same size | $(m x1 floor) s | | as typed is $(ratio "$(m x1 fresh)" "$(m x1 floor)")x the floor (goal 2) |"
echo "| unchanged re-run | $(m x1 again) s ($(percent "$(m x1 again)" "$(m x1 fresh)") of fresh, goal 3 %) | stat-only loop $(m x1 stat) s | $(ratio "$(m x1 again)" "$(m x1 stat)")x the loop (goal 2) |"
echo "| re-run after touching 1 % ($(wc -l < "$RUN/x1.touch") files) | $(m x1 update) s ($(percent "$(m x1 update)" "$(m x1 fresh)") of fresh, goal 10 %) | FTS5 delete+insert $(m x1 ftsu) s | $(ratio "$(m x1 update)" "$(m x1 ftsu)") |"

# Growth: the tree 4 and 8 times over (hard links), two rounds each (the
# build as typed and the one with /F each going first once).
for n in 4 8; do
  big="$WORK/docs.x$n"
  if [ ! -d "$big" ]; then
    mkdir -p "$big"
    c=1
    while [ "$c" -le "$n" ]; do
      cp -al "$DOCS" "$big/c$c"
      c=$((c + 1))
    done
  fi
  c=1
  : > "$RUN/list.x$n"
  while [ "$c" -le "$n" ]; do
    sed "s|^|c$c/|" "$RUN/list" >> "$RUN/list.x$n"
    c=$((c + 1))
  done
  measure "x$n" "$big" "$RUN/list.x$n" 2 "$n"
done
echo
echo "Growth with copies of the tree (two rounds each; the word file is words x files / 8 bytes by its format, and"
echo "with the same words in every copy it grows as the file count: n x, so its part of the time grows so too):"
echo "| copies | files | word file | fresh | /F | floor | re-run | 1 % update | peak | FTS5 fresh | FTS5 update |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for t in x1 x4 x8; do
  g() { ratio "$(m "$t" "$1")" "$(m x1 "$1")"; }
  echo "| ${t#x} | $(cat "$RUN/$t.files") | $(mib "$(cat "$RUN/$t.wdt")") MiB | $(m "$t" fresh) s ($(g fresh)x) | $(m "$t" freshf) s ($(g freshf)x) | $(m "$t" floor) s ($(g floor)x) | $(m "$t" again) s ($(g again)x) | $(m "$t" update) s ($(g update)x) | $(cat "$RUN/$t.peak") MiB | $(m "$t" fts) s ($(g fts)x) | $(m "$t" ftsu) s ($(g ftsu)x) |"
done
tail -n 2 "$RUN/x1.fresh.out"
# The index and FTS5 table bench/query.sh works on: the index as ixmake
# leaves it, with the note in its lock file that a reader uses too.
for x in fdt fix wdt wix ixl; do cp "$RUN/x1-ix.$x" "$RUN/idx.$x"; done
cp "$RUN/x1.fts.db" "$RUN/fts.db"
