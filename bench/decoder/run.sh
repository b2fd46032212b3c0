#!/usr/bin/env bash
# Decoding benchmark: builds the decoder tool in BUILD_DIR (default build/), makes a
# 20-minute 128 kbit/s stereo stream with lame and compares CPU time against
# `mpg123 --no-gapless -w`, alternating runs, median ratio.
# Usage: bench/decoder/run.sh [BUILD_DIR] [ROUNDS] [MINUTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
minutes="${3:-20}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target decoder_bench -j2 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/decoder_bench" make-wav "$work/music.wav" "$((minutes * 60))"
lame --quiet -b 128 -m j "$work/music.wav" "$work/music.mp3"
rm -f "$work/music.wav"
"$build/bin/decoder_bench" compare "$work/music.mp3" "$rounds"
