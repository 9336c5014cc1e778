#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#   --asan  the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)
#   --tsan  the same suite built with ThreadSanitizer (build-tsan)
# BUILD_DIR overrides the build directory of any of them.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
"")
  bash scripts/setup.sh
  ;;
--asan)
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  bash scripts/setup.sh -DVELKOR_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=$flags" \
       "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ;;
--tsan)
  export BUILD_DIR=${BUILD_DIR:-build-tsan}
  bash scripts/setup.sh -DVELKOR_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread" \
       "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
  # Qt is not built with the checker: its own frees, copies and futex hand-offs
  # (QThread joins, a pooled paint thread deleting its finished job) are not
  # ours to judge, while every access of our code stays checked. No
  # suppressions are needed beyond that.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1}
  ;;
*)
  echo "usage: $0 [--asan | --tsan]" >&2
  exit 2
  ;;
esac
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 120
