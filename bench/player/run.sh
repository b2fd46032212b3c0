#!/usr/bin/env bash
# The CD player on the demo disc in a virtual drive read at 1x (75 frames a second): the
# CPU the process uses while playing (it should be a small fraction of one core) and the
# time from Play to the first frame delivered to the PCM device, and the time Stop takes
# while the drive is reading. ALSA's default PCM device
# is the file plugin over null, so the whole output path runs without a sound card.
# Usage: bench/player/run.sh [BUILD_DIR] [SECONDS] [ROUNDS]
source "$(dirname "$0")/../common.sh"
seconds="${2:-60}"
rounds="${3:-15}"
build_targets player_bench corvane corvane-drive demo-disc
export VELMORA_HOME="$work/home" CORVANE_DRIVES="$work/drives"
mkdir -p "$VELMORA_HOME"
cat >"$work/asound.conf" <<CONF
pcm.!default {
  type file
  slave { pcm { type null } }
  file "/dev/null"
  format "raw"
}
CONF
export ALSA_CONFIG_PATH="$work/asound.conf"
"$bin/corvane-drive" add D --vendor VELMORA --product "DEMO DRIVE" --speed 1x >/dev/null
"$bin/corvane-drive" insert D "$build/demo-disc/demo.cue" >/dev/null
echo "== CD player, drive at 1x, ALSA file plugin over null, $seconds s of playing"
"$bin/player_bench" "$seconds" "$rounds"
