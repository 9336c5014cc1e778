#!/usr/bin/env bash
# Builds and runs the benchmarks: the program's exchanges against the line's
# own time (a table), cold start and memory, then the timings of its hot paths.
# Extra arguments go to the hot-path timings (Google Benchmark flags).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
"$build/bench/velkor-wire-bench"
"$build/bench/velkor-bench" "$@"
