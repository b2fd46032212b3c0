#!/usr/bin/env bash
# Normalization of a MINUTES-long CD-quality WAV file to 95% of full scale:
#  - `velmora-cli normalize` (NormalizeRatio 95, in place, two passes) against
#    `sox --norm=-0.446` (-0.446 dB = 95%) writing the same result to a new file;
#  - the same command against a plain read and write of the file in 4,704-byte blocks
#    (`bench_tool rewrite-blocks`), the floor for any in-place pass.
# Alternating runs, medians of wall and CPU time and of the per-round ratio peer/ours
# ("B/A": how many times faster velmora-cli is). The peaks of both results are printed and
# must both be 95% of full scale.
# Usage: bench/normalize/run.sh [BUILD_DIR] [ROUNDS] [MINUTES]
source "$(dirname "$0")/../common.sh"
rounds="${2:-7}"
minutes="${3:-30}"
build_targets velmora-cli bench_tool
export VELMORA_HOME="$work/home"
mkdir -p "$VELMORA_HOME"
printf '[General]\nNormalizeRatio=95\n' > "$VELMORA_HOME/Settings.ini"
"$bin/bench_tool" make-wav "$work/music.wav" "$((minutes * 60))"
cp "$work/music.wav" "$work/ours.wav"

# Every run of ours normalizes the file the run before left: the same two full passes
# (the gain is then close to 1, which costs the arithmetic the same).
echo "== normalization: velmora-cli normalize (A) / sox --norm=-0.446 (B)"
"$bin/bench_tool" compare "$rounds" wall \
  -- "$bin/velmora-cli" normalize "$work/ours.wav" \
  -- sox --norm=-0.446 "$work/music.wav" "$work/peer.wav"
"$bin/bench_tool" peak "$work/music.wav" "$work/ours.wav" "$work/peer.wav" | tee "$work/peaks"
# 95% of full scale is 31,128.65; sox dithers its output, which moves its peak by a step
# or two from run to run.
peak_of() { awk -F'peak ' -v line="$1" 'NR == line { split($2, f, ","); print f[1] }' "$work/peaks"; }
for line in 2 3; do
  peak=$(peak_of "$line")
  if (( peak < 31126 || peak > 31132 )); then
    echo "a peak is not 95% of full scale: $peak" >&2
    exit 1
  fi
done

echo "== normalization: velmora-cli normalize (A) / 4,704-byte block read+write (B)"
"$bin/bench_tool" compare "$rounds" wall \
  -- "$bin/velmora-cli" normalize "$work/ours.wav" \
  -- "$bin/bench_tool" rewrite-blocks "$work/ours.wav"
