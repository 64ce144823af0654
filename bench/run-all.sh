#!/usr/bin/env bash
# Builds the release preset, runs every benchmark and prints one table: measure, figure, the floor
# measured in the same run (a bare Qt or simdjson equivalent) and the ratio to it, the goal, and the
# verdict (on the ratio where there is a floor). Then how costs grow with the list size. The
# benchmarks' own output goes to build/release/bench/*.out for the details.
#   bench/run-all.sh           every benchmark at full length (minutes; run on a quiet machine)
#   bench/run-all.sh --smoke   every benchmark with few repetitions (the test command runs this): it
#                              checks that each one runs and prints every figure; the verdicts on the
#                              figures are printed, not enforced (a busy machine's timings).
# Exits 1 when a benchmark fails or a row has no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
case "${1:-}" in
  --smoke) smoke=1 ;;
  "") ;;
  *) echo "usage: bench/run-all.sh [--smoke]" >&2; exit 2 ;;
esac

benches=(bench_realtime_alarm bench_sound_onset bench_decoding bench_big_lists bench_occurrence_screens bench_startup
         bench_restore bench_storm bench_memory)
cmake --preset release >/dev/null
cmake --build --preset release --target "${benches[@]}" korva-shift
out=build/release/bench
export QT_QPA_PLATFORM=offscreen
failed=()
run() { # name output command...
  local name=$1 file=$2 started=$SECONDS
  shift 2
  echo "running $name..." >&2
  if ! "$@" >"$file" 2>&1; then
    failed+=("$name")
    echo "$name failed; its last lines:" >&2
    tail -5 "$file" >&2
  fi
  [ "$smoke" = 1 ] && echo "  $name: $((SECONDS - started)) s" >&2
  return 0
}
if [ "$smoke" = 1 ]; then export KORVA_BENCH_SMOKE=1; fi
for b in "${benches[@]}"; do
  run "$b" "$out/$b.out" "$out/$b"
done
# A shift: ten consoles, sixty alarms (a storm of fifty in 10 s), about four minutes; three consoles
# and six alarms in a smoke run (about a minute).
if [ "$smoke" = 1 ]; then
  shift_args=(--operators 3 --alarms 6 --seconds 15 --rest 3 --drain 30)
else
  shift_args=(--operators 10 --alarms 60 --seconds 90 --rest 15)
fi
run korva-shift "$out/shift.out" build/release/tools/shift/korva-shift "${shift_args[@]}"

# figure FILE PATTERN WORD: the number after WORD on the first line of FILE matching PATTERN (empty,
# never a failure, when there is none: the row then says NO FIGURE).
figure() {
  { grep -m1 -- "$2" "$1" || true; } |
    awk -v w="$3" '{ for (i = 1; i < NF; i++) if ($i == w) { print $(i + 1); exit } }' | tr -d ',()'
}
# max FILE PATTERN WORD: the largest such number over every matching line.
max() {
  { grep -- "$2" "$1" || true; } |
    awk -v w="$3" '{ for (i = 1; i < NF; i++) if ($i == w) print $(i + 1) }' | sort -g | tail -1
}
us_to_ms() { [[ -n "$1" ]] && awk -v v="$1" 'BEGIN { printf "%.2f", v / 1000 }' || true; }
ratio_of() { [[ -n "$1" && -n "$2" ]] && awk -v f="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", f / b }' || true; }

missing=0
misses=0
# row MEASURE FIGURE UNIT FLOOR RATIO OPERATOR GOAL: the verdict compares RATIO with GOAL when there is a
# floor, else FIGURE.
row() {
  local judged=$2 verdict
  [[ -n "$4" ]] && judged=$5
  if [[ -z "$2" || ( -n "$4" && -z "$5" ) ]]; then
    verdict="NO FIGURE"
    missing=$((missing + 1))
  elif awk -v f="$judged" -v b="$7" -v op="$6" \
      'BEGIN { exit !((op == "<" && f < b) || (op == "<=" && f <= b) || (op == ">=" && f >= b)) }'; then
    verdict=within
  else
    verdict=MISSES
    misses=$((misses + 1))
  fi
  local goal="$6 $7"
  [[ -n "$4" ]] && goal="ratio $6 $7"
  printf '%-64s %9s %-4s %9s %6s  %-12s %s\n' "$1" "${2:-?}" "$3" "${4:--}" "${5:--}" "$goal" "$verdict"
}
# A row whose floor and figure are in the benchmark's own ratio line ("..., floor (...) F us, ratio R").
ratio_row() { # MEASURE FILE PATTERN OPERATOR GOAL
  local line figure floor ratio
  line=$(grep -m1 -- "$3" "$2" || true)
  figure=$(sed -n 's/.*: \([0-9.]*\) us, floor.*/\1/p' <<<"$line")
  floor=$(sed -n 's/.*floor ([^)]*) \([0-9.]*\) us.*/\1/p' <<<"$line")
  ratio=$(sed -n 's/.*ratio \([0-9.]*\).*/\1/p' <<<"$line")
  row "$1" "$(us_to_ms "$figure")" ms "$(us_to_ms "$floor")" "$ratio" "$4" "$5"
}

printf '\n%-64s %9s %-4s %9s %6s  %-12s %s\n' measure figure unit floor ratio goal verdict
r="$out/bench_realtime_alarm.out"
row "WebSocket frame -> siren requested (median, AppServices path)" \
  "$(us_to_ms "$(figure "$r" 'through AppServices' median)")" ms "" "" "<" 2
r="$out/bench_sound_onset.out"
floor_onset=$(figure "$r" 'floor' median)
onset=$(figure "$r" 'first audible sample' median)
row "ocorrencia frame -> first audible sample at PulseAudio (median)" "$onset" ms "" "" "<" 150
row "  same, p95 (sound server floor, median: ${floor_onset:-?} ms)" \
  "$(figure "$r" 'first audible sample' p95)" ms "" "" "<" 500
r="$out/bench_decoding.out"
decode_line=$(grep -m1 'decode conexoes ' "$r" || true)
records=$(sed -n 's/.*records *[0-9.]* ms ( *\([0-9.]*\) MB\/s).*/\1/p' <<<"$decode_line")
floor_mbs=$(sed -n 's/.*floor (simdjson parse) *[0-9.]* ms ( *\([0-9.]*\) MB\/s).*/\1/p' <<<"$decode_line")
row "decode 10,000 connections into records (floor: simdjson parse)" "$records" MB/s "$floor_mbs" \
  "$(ratio_of "$records" "$floor_mbs")" ">=" 0.25
row "UI thread held while 10,000 connections arrive (longest)" \
  "$(max "$r" 'longest hold' arrive:)" ms "" "" "<" 8
r="$out/bench_big_lists.out"
ratio_row "connections: replace 10,000 rows + paint (floor: bare list)" "$r" 'connections: replace 10,000 + paint /' "<=" 2
ratio_row "clients: replace 10,000 rows + paint (floor: bare list)" "$r" 'clients: replace 10,000 + paint /' "<=" 2
row "connections: one search keystroke over 10,000 (median)" \
  "$(us_to_ms "$(figure "$r" 'search keystroke' median)")" ms "" "" "<" 16
r="$out/bench_occurrence_screens.out"
ratio_row "queue: one frame, scroll step (floor: bare list, as many rows)" "$r" 'queue: one frame' "<=" 3
row "queue: model update + paint, 1,000 occurrences (median)" \
  "$(us_to_ms "$(figure "$r" 'queue: reset + paint' median)")" ms "" "" "<" 16
row "dashboard redraw after a notification (median)" \
  "$(us_to_ms "$(figure "$r" 'redraw after a notification (handled' median)")" ms "" "" "<" 4
ratio_row "  same (floor: a bare window's repaint, 1280x800)" "$r" 'dashboard: redraw after a notification /' "<=" 2
ratio_row "  its repaint (floor: a bare list's repaint of the same area)" "$r" 'dashboard: repaint of what changed /' \
  "<=" 2
r="$out/bench_startup.out"
row "start -> first frame (floor: a bare Qt Widgets window)" "$(figure "$r" 'console (splash)' median)" ms \
  "$(figure "$r" 'bare Qt Widgets window' median)" "$(figure "$r" 'ratio' ratio)" "<=" 2
r="$out/bench_storm.out"
row "storm: event-loop latency p99" "$(figure "$r" 'storm, p99' p99)" ms "" "" "<" 50
row "storm: occurrence pushed -> listed" \
  "$(figure "$r" 'AppServices::ocorrencias()' 'AppServices::ocorrencias()')" ms "" "" "<" 500
row "storm: occurrence pushed -> siren requested" "$(figure "$r" 'siren loop requested' requested)" ms "" "" "<" 500
storm_events=$(sed -n 's/^Event storm: \([0-9]*\) .* over \([0-9.]*\) s.*/\1 \2/p' "$r")
storm_seconds=$(awk '{ printf "%d", $2 + 0.5 }' <<<"${storm_events:-0 0}")
row "storm: GET /eventos for ${storm_events%% *} messages in ${storm_seconds} s (one per second + 1)" \
  "$(figure "$r" 'GET /eventos during the storm' storm)" "" "" "" "<=" "$((storm_seconds + 1))"
r="$out/bench_memory.out"
row "peak memory: 10,000 connections, 200 events, 500 clients (VmHWM)" \
  "$(figure "$r" 'peak so far' loaded)" MB "" "" "<" 150
r="$out/shift.out"
row "shift (${shift_args[1]} consoles, ${shift_args[3]} alarms): longest wait with an operator offered nothing" \
  "$(grep -m1 '^longest wait with an operator offered nothing:' "$r" | tr -dc '0-9.' | sed 's/\.$//')" s "" "" "<" 10
for fault in "looping with nothing unacknowledged" "silent while something is unacknowledged" \
             "looping while every open occurrence is held"; do
  row "shift: siren $fault" "$(figure "$r" "^siren $fault" "${fault##* }")" "" "" "" "<=" 0
done

echo
echo "how costs grow (per record / per row; floor in brackets):"
grep -h -m1 'decode conexoes scale' "$out/bench_decoding.out" || echo "  decode scale: NO FIGURE"
grep -h -m1 'connections scale' "$out/bench_big_lists.out" || echo "  list scale: NO FIGURE"
grep -q 'decode conexoes scale' "$out/bench_decoding.out" || missing=$((missing + 1))
grep -q 'connections scale' "$out/bench_big_lists.out" || missing=$((missing + 1))
echo
echo "restart with a stored session: $(grep -m1 'dashboard painted' "$out/bench_restore.out" | sed 's/  */ /g')"
echo "memory: $(grep -m1 'growth per cycle' "$out/bench_memory.out" | sed 's/  */ /g')"
echo "shift: $(grep -m1 '^time to take:' "$r")"
echo "shift: $(grep -m1 '^collisions:' "$r"); $(grep -m1 '^requests per console per minute:' "$r")"
echo "shift: $(grep -m1 '^double conclusions:' "$r")"
echo "dead channel noticed: 30-40 s by construction (test_websocket_service deadChannelIsNoticedAndReplaced); budget < 45 s"
echo
judged=""
[ "$smoke" = 1 ] && judged=" (a smoke run: printed, not judged)"
echo "rows without a figure: $missing; rows that miss their goal: $misses$judged"
if ((${#failed[@]})); then
  echo "benchmarks that failed: ${failed[*]}" >&2
  exit 1
fi
[ "$missing" = 0 ] || exit 1
