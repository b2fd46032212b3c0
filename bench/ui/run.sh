#!/usr/bin/env bash
# The window program: time from process start to the first paint of the main window with
# the demo disc listed, against a bare Qt window with a four-row list (alternating runs,
# medians); then the longest stall of the window's thread during an Extract of the whole
# demo disc (it should stay under 50 ms); then how long Exit takes right after an Abort
# while the worker is inside a track, on the demo drive and on a drive paced to 1x (Exit
# waits for the cancelled worker, at most 5 s). Windows render offscreen unless a display
# is set.
# Usage: bench/ui/run.sh [BUILD_DIR] [ROUNDS]
source "$(dirname "$0")/../common.sh"
rounds="${2:-9}"
build_targets ui_bench velmora-cli corvane corvane-drive lame_enc demo-disc
[[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] || export QT_QPA_PLATFORM=offscreen
export VELMORA_HOME="$work/home" CORVANE_DRIVES="$work/drives"
mkdir -p "$VELMORA_HOME"
"$bin/corvane-drive" add D --vendor VELMORA --product "DEMO DRIVE" >/dev/null
"$bin/corvane-drive" insert D "$build/demo-disc/demo.cue" >/dev/null

start_ms() { VELMORA_BENCH_T0=$(date +%s%N) "$bin/ui_bench" "$1" 2>/dev/null | sed -n 's/^start to first paint: \([0-9.]*\) ms$/\1/p'; }
ours=() bare=()
for ((i = 0; i < rounds; i++)); do
  ours+=("$(start_ms velmora)")
  bare+=("$(start_ms bare)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
a=$(median "${ours[@]}") b=$(median "${bare[@]}")
echo "== start to first paint, median of $rounds: velmora $a ms, bare Qt window $b ms (ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}'))"
echo "== Extract of the demo disc from the main window"
"$bin/ui_bench" rip
echo "== Exit right after Abort during a rip, $rounds runs each"
for speed in max 1x; do
  if [[ $speed != max ]]; then
    "$bin/corvane-drive" remove D >/dev/null
    "$bin/corvane-drive" add D --vendor VELMORA --product "DEMO DRIVE" --speed "$speed" >/dev/null
    "$bin/corvane-drive" insert D "$build/demo-disc/demo.cue" >/dev/null
  fi
  times=()
  for ((i = 0; i < rounds; i++)); do
    times+=("$("$bin/ui_bench" exit 2>/dev/null | sed -n 's/.*returned in \([0-9.]*\) ms.*/\1/p')")
  done
  echo "drive speed $speed: Exit median $(median "${times[@]}") ms, worst $(printf '%s\n' "${times[@]}" | sort -n | tail -1) ms"
done
