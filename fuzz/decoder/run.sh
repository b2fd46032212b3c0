#!/bin/sh
# Builds the decoder fuzzing harness with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for SECONDS seconds over the seed
# corpus. Usage: fuzz/decoder/run.sh SECONDS [extra libFuzzer options]
# Environment: FUZZ_BUILD_DIR (default build-fuzz-decoder under the repo),
# FUZZ_RUNS (stop after this many executions instead of the time limit).
set -eu
seconds=${1:-60}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz-decoder}
cxx=${CLANGXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found (install clang and libclang-rt-14-dev)" >&2
  exit 1
fi
mkdir -p "$build/corpus"
flags="-std=c++20 -O2 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root"
# The decoder core only (the decode job around it needs the whole program).
core="mpeg_header mpeg_decoder synthesis layer12 layer3 layer3_tables layer3_huffman_codes stream_walker"
sources="$here/fuzz_decoder.cpp"
for name in $core; do sources="$sources $root/decoder/$name.cpp"; done
binary="$build/fuzz_decoder"
# shellcheck disable=SC2086
$cxx $flags $sources -o "$binary"
runs_option=""
if [ -n "${FUZZ_RUNS:-}" ]; then runs_option="-runs=$FUZZ_RUNS"; else runs_option="-max_total_time=$seconds"; fi
# New inputs go to the build folder's corpus; the seeds in the tree stay as they are.
# shellcheck disable=SC2086
exec "$binary" $runs_option -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
  "$build/corpus" "$here/corpus"
