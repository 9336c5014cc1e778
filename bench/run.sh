#!/usr/bin/env bash
# Builds and runs the benchmarks: the program's exchanges against the line's
# own time (a table), cold start and memory, fleet mode on 1 to 16 devices,
# then the timings of its hot paths.
# Extra arguments go to the hot-path timings (Google Benchmark flags).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target velkor-wire-bench velkor-gsm-wire-bench velkor-fleet-bench velkor-bench
export QT_QPA_PLATFORM=offscreen
"$build/bench/velkor-wire-bench"
"$build/bench/velkor-gsm-wire-bench"
echo
"$build/bench/velkor-fleet-bench"
echo
"$build/bench/velkor-bench" "$@"
