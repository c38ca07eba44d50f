#!/bin/sh
# Installs the Debian packages the build and the tests need.  As root it runs
# apt-get itself; otherwise it prints the line to run and fails.
set -e
PKGS="cmake make g++ pkg-config libgtest-dev libgmock-dev googletest \
libtermkey-dev libunibilium-dev libvterm-dev libxxhash-dev tmux man-db less"
[ -n "$CORVEL_EXTRA_PKGS" ] && PKGS="$PKGS $CORVEL_EXTRA_PKGS"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || true
  apt-get install -y -q $missing
else
  echo "Missing packages:$missing"
  echo "Run:  sudo apt-get install -y$missing"
  exit 1
fi
