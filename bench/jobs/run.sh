#!/usr/bin/env bash
# Extraction and normalization throughput, wall time, alternating runs, median ratios:
#  - `velmora-cli rip` of a 30-minute one-track disc from a virtual drive at full speed
#    into a kept WAV, against copying the BIN file to a new file (`cp`; both sides write
#    a fresh file, as a rip replaces its old output);
#  - `velmora-cli normalize` of the ripped WAV, against a plain read and write of the same
#    file in 4,704-byte blocks (`bench_tool rewrite-blocks`).
# Usage: bench/jobs/run.sh [BUILD_DIR] [ROUNDS] [MINUTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
minutes="${3:-30}"
cmake --build "$build" --target velmora-cli corvane corvane-drive bench_tool message_round_trip -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$build/bin"
export VELMORA_HOME="$work/home" CORVANE_DRIVES="$work/drives"
mkdir -p "$VELMORA_HOME"
printf '[General]\nOutputFormat=1\n' > "$VELMORA_HOME/Settings.ini"
"$bin/bench_tool" make-disc "$work" "$minutes"
"$bin/corvane-drive" add D >/dev/null
"$bin/corvane-drive" insert D "$work/disc.cue" >/dev/null

echo "== extraction: velmora-cli rip (WAV) / cp disc.bin"
"$bin/bench_tool" compare "$rounds" wall \
  -- "$bin/velmora-cli" rip -D D -F "$work/out" \
  -- sh -c 'rm -f "$1" && cp "$2" "$1"' copy "$work/copy.bin" "$work/disc.bin"

echo "== normalization: velmora-cli normalize / 4,704-byte block read+write"
wav="$work/out/01-Track 1.WAV"
"$bin/bench_tool" compare "$rounds" wall \
  -- "$bin/velmora-cli" normalize "$wav" \
  -- "$bin/bench_tool" rewrite-blocks "$wav"

# The normalize command waits for its dialog after every 50th (peak pass) and 30th (scaling
# pass) block: 3,600 round trips to the main thread for 30 minutes of audio. Their cost on
# this machine, against a bare condition-variable hand-off between two threads:
echo "== the dialog's message round trip, 40 us of work between two sends"
"$bin/message_round_trip" 3600 40
