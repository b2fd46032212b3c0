#!/usr/bin/env bash
# Extraction throughput: `velmora-cli rip` of a MINUTES-long one-track disc from a virtual
# drive at full speed (no pacing) into a kept WAV file, against copying the disc's BIN file
# to a new file with `cp` (both sides read the same bytes from the page cache and write a
# fresh file, as a rip replaces its old output). Alternating runs, medians of wall and CPU
# time and of the per-round ratio cp/rip ("B/A": the rip's throughput as a share of cp's).
# Then one rip and one copy under `perf stat` (when available) for the context switches and
# system calls behind the difference.
# Usage: bench/extract/run.sh [BUILD_DIR] [ROUNDS] [MINUTES]
source "$(dirname "$0")/../common.sh"
rounds="${2:-7}"
minutes="${3:-30}"
build_targets velmora-cli corvane corvane-drive bench_tool
export VELMORA_HOME="$work/home" CORVANE_DRIVES="$work/drives"
mkdir -p "$VELMORA_HOME"
printf '[General]\nOutputFormat=1\n' > "$VELMORA_HOME/Settings.ini"
"$bin/bench_tool" make-disc "$work" "$minutes"
"$bin/corvane-drive" add D >/dev/null
"$bin/corvane-drive" insert D "$work/disc.cue" >/dev/null
rip=("$bin/velmora-cli" rip -D D -F "$work/out")
copy=(sh -c 'rm -f "$1" && cp "$2" "$1"' copy "$work/copy.bin" "$work/disc.bin")

echo "== extraction: velmora-cli rip, WAV kept (A) / cp disc.bin (B)"
"$bin/bench_tool" compare "$rounds" wall -- "${rip[@]}" -- "${copy[@]}"
wav="$work/out/01-Track 1.WAV"
if [[ $(($(stat -c %s "$wav") - 44)) -ne $(stat -c %s "$work/disc.bin") ]]; then
  echo "the ripped WAV does not hold the whole disc" >&2
  exit 1
fi

if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then
  events=task-clock,context-switches,cpu-migrations,page-faults
  echo "== perf stat: velmora-cli rip"
  perf stat -e "$events" -- "${rip[@]}" 2>&1 >/dev/null | grep -E 'task-clock|context|migrations|faults|elapsed|user|sys'
  echo "== perf stat: cp"
  perf stat -e "$events" -- "${copy[@]}" 2>&1 >/dev/null | grep -E 'task-clock|context|migrations|faults|elapsed|user|sys'
fi
