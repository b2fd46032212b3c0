#!/usr/bin/env bash
# Runs every fuzzing harness for SECONDS seconds each (default 60) over its seed corpus and
# fails when one of them finds a crash, a hang or a sanitizer report.
set -uo pipefail
seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
for harness in "$here"/*/run.sh; do
  name="$(basename "$(dirname "$harness")")"
  log="$(mktemp)"
  if sh "$harness" "$seconds" >"$log" 2>&1; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') executions, no findings"
  else
    echo "fuzz $name: FAILED"
    grep -E 'ERROR|SUMMARY|crash-|timeout-|leak-' "$log" | head -20
    status=1
  fi
  rm -f "$log"
done
exit $status
