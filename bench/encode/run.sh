#!/usr/bin/env bash
# Encoding benchmark: builds the library and the driver in BUILD_DIR (default build/),
# makes a 5-minute synthetic WAV and compares CPU time against the lame command line.
# Usage: bench/encode/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lame_enc encode_bench -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/encode_bench" make-wav "$work/music.wav" 300
"$build/bin/encode_bench" compare "$work/music.wav" "$rounds"
