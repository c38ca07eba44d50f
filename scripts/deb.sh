#!/bin/sh
# Builds the Debian package with CPack in a tree of its own and checks it:
# dpkg installs it into a scratch root and the programs run from there must
# find their data files.
#   scripts/deb.sh [BUILD_DIR]      (make deb)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-deb}
cd "$root"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/corvel_*.deb | head -n 1)
echo "deb.sh: built $deb"
dpkg-deb --info "$deb"
# Installed by dpkg into a scratch root (its own package database; the
# libraries it depends on are the host's), then checked there.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
touch "$scratch/var/lib/dpkg/status"
dpkg --root="$scratch" --force-depends --force-not-root -i "$deb"
"$root/scripts/check_install.sh" "$scratch/usr"
echo "deb.sh: install with  sudo apt-get install ./$deb"
