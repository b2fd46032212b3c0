#!/usr/bin/env bash
# Decoding: CPU time of `velmora-cli decode` on a 20-minute 128 kbit/s stereo stream made
# by lame, against `mpg123 --no-gapless -w` on the same file; alternating runs, median
# ratio. Usage: bench/decoder/run.sh [BUILD_DIR] [ROUNDS] [MINUTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
minutes="${3:-20}"
cmake --build "$build" --target velmora-cli bench_tool -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VELMORA_HOME="$work/home"
"$build/bin/bench_tool" make-wav "$work/music.wav" "$((minutes * 60))"
lame --quiet -b 128 "$work/music.wav" "$work/music.mp3"
rm -f "$work/music.wav"
"$build/bin/bench_tool" compare "$rounds" cpu \
  -- "$build/bin/velmora-cli" decode "$work/music.mp3" -F "$work/ours" \
  -- mpg123 -q --no-gapless -w "$work/peer.wav" "$work/music.mp3"
