#!/usr/bin/env bash
# Encoding: CPU time of `velmora-cli encode` (128 kbit/s, High Quality, stereo: the default
# MP3 settings) on a 5-minute CD-quality WAV against `lame -b 128 -q 2 -m s` on the same
# file; alternating runs, median ratio. Usage: bench/encode/run.sh [BUILD_DIR] [ROUNDS]
source "$(dirname "$0")/../common.sh"
rounds="${2:-7}"
build_targets velmora-cli lame_enc bench_tool
export VELMORA_HOME="$work/home"
"$bin/bench_tool" make-wav "$work/music.wav" 300
"$bin/bench_tool" compare "$rounds" cpu \
  -- "$bin/velmora-cli" encode "$work/music.wav" -F "$work/ours" \
  -- lame --quiet -b 128 -q 2 -m s "$work/music.wav" "$work/peer.mp3"
