# The common start of the benchmarks' run.sh scripts, sourced with the script's own
# arguments: strict mode; `root`, the source tree; `build`, the build folder (first
# argument, default build/) and `bin` in it; `work`, a scratch folder removed on exit;
# `build_targets TARGET...` brings what a benchmark runs up to date.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
bin="$build/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build_targets() { cmake --build "$build" --target "$@" -j"$(nproc)" >/dev/null; }
