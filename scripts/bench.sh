#!/usr/bin/env bash
# Builds and runs the benchmarks (Release). The year of generated history is
# kept in $BENCH_DATA_DIR (default build-bench/data) and reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}
JOBS=${JOBS:-4}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DDAYWEAVER_GUI=OFF -DDAYWEAVER_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target dayweaver_bench
export BENCH_DATA_DIR=${BENCH_DATA_DIR:-$BUILD_DIR/data}
mkdir -p "$BENCH_DATA_DIR"
exec "$BUILD_DIR/bench/dayweaver_bench" "$@"
