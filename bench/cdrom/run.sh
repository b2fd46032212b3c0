#!/usr/bin/env bash
# The audio read path through the virtual drive's library against plain reads of the same
# BIN file in the same 26-frame chunks. Usage: bench/cdrom/run.sh [BUILD_DIR] [MINUTES] [RUNS]
source "$(dirname "$0")/../common.sh"
build_targets cdrom_read_bench
"$bin/cdrom_read_bench" "${2:-10}" "${3:-5}"
