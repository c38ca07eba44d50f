#!/bin/sh
# Checks an installed tree (make install PREFIX=..., or an unpacked .deb):
# the index programs, their data files in share/corvel, and the man pages;
# then runs the installed programs from a scratch directory that has no
# data files of its own, so they must find the installed ones.
#   scripts/check_install.sh PREFIX
set -eu
prefix=$(cd "$1" && pwd)
fail() { echo "check_install: $*" >&2; exit 1; }
for p in ixmake ixseek ixdocs ixlex; do
  [ -x "$prefix/bin/$p" ] || fail "$prefix/bin/$p missing"
  page="$prefix/share/man/man1/$p.1"
  [ -f "$page" ] || fail "$page missing"
  if command -v man >/dev/null 2>&1; then
    out=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page failed"
    echo "$out" | grep -q "^NAME" || fail "man -l $page shows no NAME section"
    echo "$out" | grep -qi "warning" && fail "man -l $page: $out"
  fi
done
for f in notindex.wds notindex.fls; do
  [ -s "$prefix/share/corvel/$f" ] || fail "$prefix/share/corvel/$f missing"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'alpha beta the gamma\n' > a.txt
printf '\211PNG junk words\n' > b.png
out=$("$prefix/bin/ixmake" idx a.txt b.png) || fail "installed ixmake failed: $out"
echo "$out" | grep -q "Adding: \[a.txt" || fail "a.txt not added: $out"
echo "$out" | grep -q "Skipping: \[b.png *\] at user request." || fail "b.png not excluded: $out"
words=$("$prefix/bin/ixlex" idx) || fail "installed ixlex failed"
echo "$words" | grep -q "gamma" || fail "ixlex lacks gamma: $words"
echo "$words" | grep -qw "the" && fail "the stop word 'the' was indexed: $words"
"$prefix/bin/ixdocs" idx | grep -q "^A  *TXT" || fail "ixdocs does not list a.txt"
CORVEL_KEYS='wait 60 Alt+X' CORVEL_SCREEN_DUMP=/dev/null "$prefix/bin/ixseek" idx ||
  fail "installed ixseek did not start (stop words not found?)"
echo "check_install: $prefix is complete"
