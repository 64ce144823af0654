#!/usr/bin/env bash
# Builds the Debian package of the console, dist/korva_<version>_amd64.deb: korva from the release
# preset (and its icons), packaged by CPack with the dependencies dpkg-shlibdeps finds. The demo
# back end is not in it. Install it with:  sudo apt install ./dist/korva_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
# Only what the package carries: the benchmarks of this preset are not needed for it.
cmake --build --preset release --target korva korva_icons
out=build/release/package
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out"
mkdir -p dist
for deb in "$out"/korva_*.deb; do
  cp "$deb" dist/
  echo "dist/$(basename "$deb")"
done
