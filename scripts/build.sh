#!/usr/bin/env bash
# Configures and builds into build/ (or $PEMBLIT_BUILD_DIR). Extra arguments go to CMake's configure step.
# Parallel jobs: $PEMBLIT_JOBS, else as many as the cores and the free memory allow (the
# sanitizer build needs about 2 GiB for its largest test files).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PEMBLIT_BUILD_DIR:-build}
jobs=${PEMBLIT_JOBS:-}
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
  by_memory=$(( available_kib / (2 * 1024 * 1024) ))
  [ "$by_memory" -lt 1 ] && by_memory=1
  [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${PEMBLIT_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
