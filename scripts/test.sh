#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs the whole test suite offscreen.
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
