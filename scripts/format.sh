#!/usr/bin/env bash
# Formats every C++ file of the project (new files too, before they are added) with clang-format (.clang-format at the top), or with
# --check only reports the files that are not formatted and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | grep -E '^(src|tests|tools|bench|fuzz)/')
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
[ ${#bad[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  printf 'not formatted (run scripts/format.sh):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
# Only the files that change are rewritten, so a build does not redo the others.
clang-format -i "${bad[@]}"
