#!/usr/bin/env bash
# A module the console loads at run time takes the console's own symbols from the executable: each
# symbol it leaves undefined must be defined there or in a library the two load. A missing one
# fails the build here instead of the module's load on an operator's desk.
#   scripts/check-module-symbols.sh EXECUTABLE MODULE
set -euo pipefail
exe=$1
module=$2
defined() { nm -D --defined-only "$1" | awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }'; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  defined "$exe"
  for lib in $( (ldd "$exe"; ldd "$module") | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' | sort -u); do
    defined "$lib"
  done
} | sort -u >"$tmp/defined"
nm -D --undefined-only "$module" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | sort -u >"$tmp/undefined"
missing=$(comm -23 "$tmp/undefined" "$tmp/defined")
if [ -n "$missing" ]; then
  echo "check-module-symbols: $(basename "$module") needs symbols that $(basename "$exe") does not export:" >&2
  c++filt <<<"$missing" | head -20 >&2
  exit 1
fi
