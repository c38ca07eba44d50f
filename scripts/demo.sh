#!/bin/sh
# The main job on a default that needs nothing from the user: index this
# project's own text files and sources, then browse the index with ixseek.
# Without a terminal (a pipe, CI) the index is listed with ixdocs and ixlex.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$ROOT/$BUILD/bin"
WORK="$ROOT/$BUILD/demo"
mkdir -p "$WORK"
# Keys hold the paths as given, so index and browse from the project's root.
cd "$ROOT"
find . -path ./build\* -prune -o -path ./.git -prune -o \
  \( -name '*.md' -o -name '*.txt' -o -name '*.wds' -o -name '*.cpp' -o -name '*.h' -o -name '*.sh' \) \
  -type f -print | sed 's|^\./||' | sort > "$WORK/files.lst"
"$BIN/ixmake" "$WORK/demo" "@$WORK/files.lst"
if [ -t 0 ] && [ -t 1 ]; then
  "$BIN/ixseek" "$WORK/demo"
else
  "$BIN/ixdocs" "$WORK/demo"
  "$BIN/ixlex" "$WORK/demo" /C4
fi
