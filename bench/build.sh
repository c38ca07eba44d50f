#!/bin/sh
# ixmake against SQLite FTS5 on a real corpus: the .rst and .txt files of the
# Linux kernel's Documentation tree (Debian's linux-source package).
#
#   bench/build.sh BIN_DIR WORK_DIR
#
# Times, in one run: a fresh ixmake build (as typed, and with /F giving the
# file count, which spares the builder its growth rebuilds), an unchanged
# re-run, and an FTS5 table fts5(name, body) filled with readfile() from the
# same files; prints the ratios.  The corpus is extracted once into
# WORK_DIR/docs and reused.
set -e
BIN=$(cd "${1:-build/bin}" && pwd)
WORK=${2:-/tmp/corvel-bench}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

TARBALL=$(ls /usr/src/linux-source-*.tar.* 2>/dev/null | head -n 1)
if [ -z "$TARBALL" ]; then
  echo "bench/build.sh: no /usr/src/linux-source-*.tar.*; install it with: apt-get install linux-source" >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "bench/build.sh: sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }

DOCS="$WORK/docs"
if [ ! -f "$DOCS/.extracted" ]; then
  echo "Extracting Documentation/ from $TARBALL ..."
  rm -rf "$DOCS" "$WORK/extract"
  mkdir -p "$WORK/extract"
  tar -xf "$TARBALL" -C "$WORK/extract" --wildcards '*/Documentation/*'
  mv "$WORK"/extract/*/Documentation "$DOCS"
  rm -rf "$WORK/extract"
  touch "$DOCS/.extracted"
fi

RUN="$WORK/run"
rm -rf "$RUN"
mkdir -p "$RUN"
cd "$DOCS"
# Relative paths from inside the tree keep the file keys short.
find . -type f \( -name '*.rst' -o -name '*.txt' \) | sed 's|^\./||' | sort > "$RUN/list"
FILES=$(wc -l < "$RUN/list")
BYTES=$(tr '\n' '\0' < "$RUN/list" | xargs -0 cat | wc -c)

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }

clean_index() { rm -f "$RUN"/idx.* "$RUN"/idxf.*; }

clean_index
t0=$(now)
"$BIN/ixmake" "$RUN/idx" "@$RUN/list" > "$RUN/fresh.out"
t1=$(now)
FRESH=$(elapsed "$t0" "$t1")

t0=$(now)
"$BIN/ixmake" "$RUN/idx" "@$RUN/list" > "$RUN/again.out"
t1=$(now)
AGAIN=$(elapsed "$t0" "$t1")

t0=$(now)
"$BIN/ixmake" "$RUN/idxf" "@$RUN/list" "/F$FILES" > "$RUN/freshf.out"
t1=$(now)
FRESHF=$(elapsed "$t0" "$t1")

# FTS5: the same files, one transaction.
{
  echo "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
  echo "CREATE VIRTUAL TABLE t USING fts5(name, body);"
  echo "BEGIN;"
  sed "s/'/''/g; s/.*/INSERT INTO t VALUES('&', readfile('&'));/" "$RUN/list"
  echo "COMMIT;"
} > "$RUN/fts.sql"
rm -f "$RUN/fts.db"
t0=$(now)
sqlite3 "$RUN/fts.db" < "$RUN/fts.sql" > /dev/null
t1=$(now)
FTS=$(elapsed "$t0" "$t1")

SKIPPED=$(grep -c '^Skipping' "$RUN/fresh.out" || true)
echo
echo "Corpus: $FILES files, $BYTES bytes (Linux Documentation *.rst, *.txt)"
echo "ixmake fresh build:        $(printf '%.2f' "$FRESH") s   ($(echo "$BYTES / $FRESH / 1048576" | bc -l | xargs printf '%.1f') MB/s; $SKIPPED files skipped)"
echo "ixmake fresh build /F:     $(printf '%.2f' "$FRESHF") s"
echo "ixmake unchanged re-run:   $(printf '%.2f' "$AGAIN") s"
echo "SQLite FTS5 build:         $(printf '%.2f' "$FTS") s"
echo "Throughput vs FTS5:        $(echo "$FTS / $FRESH" | bc -l | xargs printf '%.2f')x (with /F: $(echo "$FTS / $FRESHF" | bc -l | xargs printf '%.2f')x; target >= 2)"
echo "Re-run / fresh build:      $(echo "100 * $AGAIN / $FRESH" | bc -l | xargs printf '%.1f') %  (with /F: $(echo "100 * $AGAIN / $FRESHF" | bc -l | xargs printf '%.1f') %; target <= 5 %)"
tail -n 2 "$RUN/fresh.out"
