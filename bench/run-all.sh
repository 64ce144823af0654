#!/usr/bin/env bash
# Builds the release preset, runs every benchmark and prints one table: measure, figure, budget,
# within or not. The benchmarks' own output goes to build/release/bench/*.out for the details.
# Run on a quiet machine: the figures are timings.
set -euo pipefail
cd "$(dirname "$0")/.."

benches=(bench_realtime_alarm bench_sound_onset bench_decoding bench_big_lists bench_occurrence_screens bench_startup
         bench_restore bench_storm bench_memory)
cmake --preset release >/dev/null
cmake --build --preset release --target "${benches[@]}"
out=build/release/bench
export QT_QPA_PLATFORM=offscreen
for b in "${benches[@]}"; do
  echo "running $b..." >&2
  "$out/$b" >"$out/$b.out" 2>&1
done
# A short shift: ten consoles, sixty alarms (a storm of fifty in 10 s), about four minutes.
cmake --build --preset release --target korva-shift
echo "running korva-shift..." >&2
build/release/tools/shift/korva-shift --operators 10 --alarms 60 --seconds 90 --rest 15 >"$out/shift.out" 2>&1 || true

# figure FILE PATTERN WORD: the number after WORD on the first line of FILE matching PATTERN.
figure() {
  grep -m1 -- "$2" "$1" | awk -v w="$3" '{ for (i = 1; i < NF; i++) if ($i == w) { print $(i + 1); exit } }'
}
# max FILE PATTERN WORD: the largest such number over every matching line.
max() {
  grep -- "$2" "$1" | awk -v w="$3" '{ for (i = 1; i < NF; i++) if ($i == w) print $(i + 1) }' | sort -g | tail -1
}
row() { # measure figure unit budget-operator budget
  local verdict=missing
  if [[ -n "$2" ]]; then
    if awk -v f="$2" -v b="$5" -v op="$4" 'BEGIN { exit !((op == "<" && f < b) || (op == "<=" && f <= b) || (op == ">=" && f >= b)) }'; then
      verdict=within
    else
      verdict=MISSES
    fi
  fi
  printf '%-62s %10s %-5s %3s %-8s %s\n' "$1" "${2:-?}" "$3" "$4" "$5" "$verdict"
}

us_to_ms() { [[ -n "$1" ]] && awk -v v="$1" 'BEGIN { printf "%.2f", v / 1000 }' || true; }

printf '%-62s %10s %-5s %-12s %s\n' measure figure unit budget verdict
row "WebSocket frame -> siren requested (median, AppServices path)" \
  "$(us_to_ms "$(figure "$out/bench_realtime_alarm.out" 'through AppServices' median)")" ms "<" 2
row "ocorrencia frame -> first audible sample at PulseAudio (median)" \
  "$(figure "$out/bench_sound_onset.out" 'first audible sample' median)" ms "<" 150
row "  same, p95 (sound server floor, median: $(figure "$out/bench_sound_onset.out" 'floor' median) ms)" \
  "$(figure "$out/bench_sound_onset.out" 'first audible sample' p95)" ms "<" 500
row "decode 10,000 connections into records" \
  "$(grep -m1 'decode conexoes' "$out/bench_decoding.out" | grep -o '([ 0-9.]* MB/s)' | tail -1 | tr -dc '0-9.')" MB/s ">=" 100
row "UI thread held while 10,000 connections arrive (longest)" \
  "$(max "$out/bench_decoding.out" 'longest hold' arrive:)" ms "<" 8
row "connections: replace 10,000 rows + paint (median)" \
  "$(us_to_ms "$(figure "$out/bench_big_lists.out" 'connections: replace' median)")" ms "<" 16
row "connections: one search keystroke over 10,000 (median)" \
  "$(us_to_ms "$(figure "$out/bench_big_lists.out" 'search keystroke' median)")" ms "<" 16
row "clients: replace 10,000 rows + paint (median)" \
  "$(us_to_ms "$(figure "$out/bench_big_lists.out" 'clients: replace' median)")" ms "<" 16
row "dashboard redraw after a notification (median)" \
  "$(us_to_ms "$(figure "$out/bench_occurrence_screens.out" 'redraw after a notification' median)")" ms "<" 4
row "queue: model update + paint, 1,000 occurrences (median)" \
  "$(us_to_ms "$(figure "$out/bench_occurrence_screens.out" 'queue: reset + paint' median)")" ms "<" 16
row "start -> first frame, console / bare window" \
  "$(figure "$out/bench_startup.out" 'ratio' ratio)" x "<=" 2
row "storm: event-loop latency p99" \
  "$(figure "$out/bench_storm.out" 'storm, p99' p99)" ms "<" 50
row "storm: occurrence pushed -> listed" \
  "$(figure "$out/bench_storm.out" 'AppServices::ocorrencias()' 'AppServices::ocorrencias()')" ms "<" 500
row "storm: occurrence pushed -> siren requested" \
  "$(figure "$out/bench_storm.out" 'siren loop requested' requested)" ms "<" 500
row "peak memory: 10,000 connections, 200 events, 500 clients (VmHWM)" \
  "$(figure "$out/bench_memory.out" 'peak so far' loaded)" MB "<" 150
echo "restart with a stored session: $(grep -m1 'dashboard painted' "$out/bench_restore.out" | sed 's/  */ /g')"
row "storm: GET /eventos for 1,000 messages in 10 s (one per second + 1)" \
  "$(figure "$out/bench_storm.out" 'GET /eventos during the storm' storm)" "" "<=" 11
echo "memory: $(grep -m1 'growth per cycle' "$out/bench_memory.out" | sed 's/  */ /g')"
row "shift (10 consoles, 60 alarms): longest wait with an operator offered nothing" \
  "$(grep -m1 '^longest wait with an operator offered nothing:' "$out/shift.out" | tr -dc '0-9.' | sed 's/\.$//')" s "<" 10
echo "shift: $(grep -m1 '^time to take:' "$out/shift.out")"
echo "shift: $(grep -m1 '^collisions:' "$out/shift.out"); $(grep -m1 '^requests per console per minute:' "$out/shift.out")"
for fault in "looping with nothing unacknowledged" "silent while something is unacknowledged" \
             "looping while every open occurrence is held"; do
  row "shift: siren $fault" "$(figure "$out/shift.out" "^siren $fault" "${fault##* }")" "" "<=" 0
done
echo "shift: $(grep -m1 '^double conclusions:' "$out/shift.out")"
echo "dead channel noticed: 30-40 s by construction (test_websocket_service deadChannelIsNoticedAndReplaced); budget < 45 s"
