#!/usr/bin/env bash
# Runs libFuzzer targets for a bounded time each: fuzz/run.sh TARGET[,TARGET...]|all SECONDS
# [libFuzzer options...]. Builds those targets with the fuzz preset first. New inputs that reach new code go to a
# scratch corpus under build/fuzz/corpus/TARGET; the seeds in fuzz/corpus/TARGET are only read.
# A crash or a broken rule leaves its input in build/fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET[,TARGET...]|all SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

IFS=, read -r -a targets <<<"$target"
if [ "$target" = all ]; then
  targets=(fuzz_records fuzz_ws_frame fuzz_mac_fabricante fuzz_query fuzz_base_url fuzz_multipart fuzz_body_reader)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

mkdir -p build/fuzz/findings
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# One target per core at a time (KORVA_FUZZ_JOBS, 2 by default): each still runs its full time.
run_one() {
  local t=$1
  shift # what is left are the libFuzzer options
  local scratch=build/fuzz/corpus/$t log=build/fuzz/findings/$t.log status=0
  mkdir -p "$scratch"
  # -rss_limit_mb: the console under ASan with a live demo back end needs more than the default 2 GB.
  build/fuzz/fuzz/"$t" "$scratch" "fuzz/corpus/$t" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix=build/fuzz/findings/"$t"- -print_final_stats=1 "$@" >"$log" 2>&1 || status=$?
  echo "== $t for ${seconds} s: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$t: failed (exit $status); the input is in build/fuzz/findings/" >&2
    return 1
  fi
}

jobs=${KORVA_FUZZ_JOBS:-2}
pids=()
for t in "${targets[@]}"; do
  # Polled rather than reaped with `wait -n`: every status is collected below.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    sleep 1
  done
  run_one "$t" "$@" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit "$failed"
