#!/usr/bin/env bash
# Installs the dependencies, checks the formatting, builds once with AddressSanitizer +
# UndefinedBehaviorSanitizer (preset asan: the console, the tools and every test), and runs the whole
# suite on that build offscreen: the chaos test, the real-sound-server tests and a two-minute soak
# run included; any sanitizer report fails its test. Then the release build: its Debian package is
# made and checked (scripts/check-package.sh) and every benchmark runs briefly (bench/run-all.sh
# --smoke: each must run and print its figures). Then every fuzz target for a short time.
# KORVA_QUICK=1 stops after the suite (for a quick local check).
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n== %s (%s)\n' "$1" "$(date +%T)"; }

stage install
scripts/install-deps.sh
# Every C++ file as clang-format writes it (scripts/format.sh formats them).
scripts/format.sh --check
# The Windows-only host code (plain Win32), syntax-checked with mingw-w64 when it is installed.
if command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  for f in src/host/win32/*.cpp; do
    x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only "$f"
  done
fi

stage "build (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan

stage "suite (asan)"
ctest --preset asan

[ "${KORVA_QUICK:-0}" = 1 ] && exit 0

stage "build (release)"
cmake --preset release >/dev/null
cmake --build --preset release --target korva korva_icons

stage "package check (release .deb)"
scripts/check-package.sh build/release

stage "benchmarks (smoke)"
bench/run-all.sh --smoke

# Every fuzz target (the console's rules and decoders, the real-time path, the demo back end's
# readers) for a short, bounded time each; fuzz/run.sh TARGET SECONDS runs one for longer.
stage fuzz
fuzz/run.sh all "${KORVA_FUZZ_SECONDS:-20}"
stage done
