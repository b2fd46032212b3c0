#!/usr/bin/env bash
# Encoding: CPU time of `velmora-cli encode` (128 kbit/s, High Quality, stereo: the default
# MP3 settings) on a 5-minute CD-quality WAV against `lame -b 128 -q 2 -m s` on the same
# file; alternating runs, median ratio. Usage: bench/encode/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
cmake --build "$build" --target velmora-cli lame_enc bench_tool -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VELMORA_HOME="$work/home"
"$build/bin/bench_tool" make-wav "$work/music.wav" 300
"$build/bin/bench_tool" compare "$rounds" cpu \
  -- "$build/bin/velmora-cli" encode "$work/music.wav" -F "$work/ours" \
  -- lame --quiet -b 128 -q 2 -m s "$work/music.wav" "$work/peer.mp3"
