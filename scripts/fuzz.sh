#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), starting
# from its seed corpus in fuzz/corpus/<target>/. Fails on any crash, leak,
# sanitizer report or input slower than 1 s, and keeps the input that did it.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_BUILD_DIR  build directory (build-fuzz)
#   FUZZ_WORK_DIR   grown corpora, reproducers and logs (FUZZ_BUILD_DIR/work)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2; }

packages=(clang-14 libfuzzer-14-dev cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-serialport-dev)
bash scripts/install.sh "${packages[@]}"

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
work_dir=${FUZZ_WORK_DIR:-$build_dir/work}
# Debug keeps Qt's own bounds checks (Q_ASSERT) in its inline containers; -O1 keeps it fast.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVELKOR_FUZZ=ON \
      -DVELKOR_BUILD_TESTS=OFF -DVELKOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzzers -j "$(nproc)"

if (($#)); then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  program=$build_dir/fuzz/fuzz_$t
  [ -x "$program" ] || { echo "no fuzz target $t" >&2; exit 2; }
  # New inputs go to the scratch corpus (first directory); the seeds stay as committed.
  mkdir -p "$work_dir/corpus/$t" "$work_dir/crashes/$t"
  log=$work_dir/$t.log
  echo "== $t: ${seconds} s"
  if "$program" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work_dir/crashes/$t/" "$work_dir/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^#[0-9]+.*DONE|^stat::number_of_executed_units' "$log" | tail -2 || true
  else
    failed+=("$t")
    grep -E 'ERROR|SUMMARY|property does not hold|Test unit written' "$log" | head -20 || true
    echo "   log: $log"
    echo "   reproducer: $(ls -t "$work_dir/crashes/$t"/* 2>/dev/null | head -1)"
    echo "   rerun: $program <reproducer>"
  fi
done

if ((${#failed[@]})); then
  echo "Fuzzing failed: ${failed[*]} (reproducers in $work_dir/crashes/)" >&2
  exit 1
fi
echo "Fuzzing passed: ${targets[*]}"
