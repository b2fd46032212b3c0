#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang in build-fuzz/ and runs each for SECONDS seconds over
# its seed corpus. Prints "fuzz NAME: N executions, no findings" per harness, or the finding
# with the path of its reproducer, and fails when any harness found something.
#
# Usage: fuzz/run-all.sh [SECONDS] [NAME...]     (default 60 seconds, every harness)
# Environment:
#   FUZZ_JOBS       harnesses run at once (default 1)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz under the repository)
#   FUZZ_RUNS       stop each harness after this many inputs instead of after SECONDS
#
# New inputs go to BUILD/corpus/NAME; the seeds in fuzz/NAME/corpus stay as they are.
# Reproducers land in BUILD/findings/NAME/; replay one with BUILD/bin/fuzz_NAME FILE.
# Extra libFuzzer options of a harness (such as -max_len) are in fuzz/NAME/options.
set -uo pipefail
seconds="${1:-60}"
shift || true
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${FUZZ_JOBS:-1}"

if ! [[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: fuzz/run-all.sh [SECONDS] [NAME...] (FUZZ_JOBS=N for parallel runs)" >&2
  exit 2
fi

# Every harness folder with a fuzz_NAME.cpp, or the ones named.
names=()
if (($# > 0)); then
  for name in "$@"; do
    if [ ! -f "$here/$name/fuzz_$name.cpp" ]; then
      echo "fuzz: no harness $name (expected fuzz/$name/fuzz_$name.cpp)" >&2
      exit 2
    fi
    names+=("$name")
  done
else
  for source in "$here"/*/fuzz_*.cpp; do
    names+=("$(basename "$(dirname "$source")")")
  done
fi

command -v clang++ >/dev/null 2>&1 || { echo "fuzz: clang++ not found (scripts/install-deps)" >&2; exit 1; }

log="$build/build.log"
mkdir -p "$build"
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
if ! { cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; } >"$log" 2>&1; then
  grep -E -A3 'error|Error' "$log" | head -60 || tail -60 "$log"
  echo "fuzz: build failed; full log in $log" >&2
  exit 1
fi

if [ -n "${FUZZ_RUNS:-}" ]; then limit="-runs=$FUZZ_RUNS"; else limit="-max_total_time=$seconds"; fi

# Runs one harness; its output goes to BUILD/logs/NAME.log, its status to NAME.status.
run_one() {
  local name=$1
  local corpus="$build/corpus/$name" findings="$build/findings/$name" tmp="$build/tmp/$name"
  local options=()
  mkdir -p "$corpus" "$findings" "$tmp"
  if [ -f "$here/$name/options" ]; then read -r -a options <"$here/$name/options"; fi
  # The harnesses' temporary files stay inside the build folder and go with the run.
  TMPDIR="$tmp" "$build/bin/fuzz_$name" "$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${options[@]}" "$corpus" "$here/$name/corpus" \
    >"$build/logs/$name.log" 2>&1
  echo $? >"$build/logs/$name.status"
  rm -rf "$tmp"
}

mkdir -p "$build/logs"
running=0
for name in "${names[@]}"; do
  rm -f "$build/logs/$name.log" "$build/logs/$name.status"
  run_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${names[@]}"; do
  log="$build/logs/$name.log"
  code="$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)"
  executions="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log" | tail -1)"
  if [ "$code" = 0 ]; then
    echo "fuzz $name: ${executions:-0} executions, no findings"
  else
    echo "fuzz $name: FINDING after ${executions:-?} executions (exit $code; log $log)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|artifact' "$log" | head -20
    status=1
  fi
done
exit $status
