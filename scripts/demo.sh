#!/bin/sh
# The main job on a default that needs nothing from the user: index this
# project's own text files, then show what the index holds.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$ROOT/$BUILD/bin"
WORK="$ROOT/$BUILD/demo"
mkdir -p "$WORK"
cd "$ROOT"
find . -path ./build\* -prune -o -path ./.git -prune -o \( -name '*.md' -o -name '*.txt' -o -name '*.wds' -o -name '*.cpp' -o -name '*.h' -o -name '*.sh' \) -type f -print \
  | sed 's|^\./||' | sort > "$WORK/files.lst"
"$BIN/ixmake" "$WORK/demo" "@$WORK/files.lst"
"$BIN/ixdocs" "$WORK/demo"
"$BIN/ixlex" "$WORK/demo"
# Then browse it: ixseek on the index just built, when a terminal is there.
if [ -t 0 ] && [ -t 1 ]; then
  "$BIN/ixseek" "$WORK/demo"
fi
