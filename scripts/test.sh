#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs the whole test suite offscreen (the chaos
# test and a two-minute soak run included); then the suite again under ASan + UBSan, and every fuzz
# target for a short time. KORVA_QUICK=1 stops after the plain suite (for a quick local check).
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

# The suite again under AddressSanitizer + UndefinedBehaviorSanitizer: any report ends that test
# with a failure (the soak run is left out: the sanitizer's quarantine is not the console's memory).
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

# Every fuzz target (the console's rules and decoders, the real-time path, the demo back end's
# readers) for a short, bounded time each; fuzz/run.sh TARGET SECONDS runs one for longer.
fuzz/run.sh all "${KORVA_FUZZ_SECONDS:-20}"
