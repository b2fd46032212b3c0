#!/usr/bin/env bash
# The wait of a worker that sends a message to the main thread (as the normalize command
# reports progress to its dialog after every 50th and 30th block: 3,600 sends for 30
# minutes of audio) against a bare condition-variable hand-off between two threads.
# Usage: bench/messages/run.sh [BUILD_DIR] [COUNT] [GAP_MICROSECONDS]
source "$(dirname "$0")/../common.sh"
build_targets message_round_trip
"$bin/message_round_trip" "${2:-3600}" "${3:-40}"
