#!/bin/sh
# Builds the MP3 to WAV step's fuzzing harness with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for SECONDS seconds over the seed corpus.
# Usage: fuzz/decode_file/run.sh SECONDS [extra libFuzzer options]
# Environment: FUZZ_BUILD_DIR (default build-fuzz-decode-file under the repo), FUZZ_RUNS.
set -eu
seconds=${1:-60}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz-decode-file}
cxx=${CLANGXX:-clang++}
command -v "$cxx" >/dev/null 2>&1 || { echo "fuzz: $cxx not found (install clang and libclang-rt-14-dev)" >&2; exit 1; }
mkdir -p "$build/corpus"
flags="-std=c++20 -O2 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC -I$root"
# The step and what it stands on: the decoder core, the WAV and file code, the job's
# messages and log, the settings it reads and the platform services below them.
sources="$here/fuzz_decode_file.cpp"
for name in mpeg_header mpeg_decoder synthesis layer12 layer3 layer3_tables layer3_huffman_codes decode_file; do
  sources="$sources $root/decoder/$name.cpp"
done
for name in file_handle wav_file log_store normalize block_pass job_messages; do
  sources="$sources $root/pipeline/$name.cpp"
done
sources="$sources $root/app/settings.cpp $root/resources/string_table.cpp"
for name in window_messages clock files ini_profile registry desktop_autoplay message_box; do
  sources="$sources $root/platform/$name.cpp"
done
binary="$build/fuzz_decode_file"
# shellcheck disable=SC2086,SC2046
$cxx $flags $sources $(pkg-config --cflags --libs Qt6Core) -lid3 -o "$binary"
if [ -n "${FUZZ_RUNS:-}" ]; then limit="-runs=$FUZZ_RUNS"; else limit="-max_total_time=$seconds"; fi
# shellcheck disable=SC2086
exec "$binary" $limit -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
  "$build/corpus" "$here/corpus"
