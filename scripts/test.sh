#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs the whole test suite offscreen; then the
# the console's own fuzz targets (clang, ASan + UBSan) for a short time each.
# KORVA_QUICK=1 stops after the plain suite (for a quick local check).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Every C++ file as clang-format writes it (scripts/format.sh formats them).
scripts/format.sh --check
cmake --preset dev >/dev/null
cmake --build --preset dev
# The Windows-only host code (plain Win32), syntax-checked with mingw-w64 when it is installed.
if command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  for f in src/host/win32/*.cpp; do
    x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only "$f"
  done
fi
QT_QPA_PLATFORM=offscreen ctest --preset dev
[ "${KORVA_QUICK:-0}" = 1 ] && exit 0

# The console's rules and decoders under the fuzzer for a short, bounded time each (fuzz/run.sh all
# SECONDS runs every target, the real-time path and the demo back end's readers included).
fuzz/run.sh fuzz_records,fuzz_mac_fabricante,fuzz_query,fuzz_base_url "${KORVA_FUZZ_SECONDS:-20}"
