#!/usr/bin/env bash
# Builds the package benchmark in Release and runs it on the sample package
# (a stand-in of the same shape when the sample cannot be built).
#
#   scripts/run_bench.sh [PACKAGE | stand-in] [benchmark flags...]
#
# Results are also written as JSON to BUILD/bench/package_bench.json.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
ninja -C "$build" -j2 package_bench
if ninja -C "$build" -t targets all | grep -q '^demo-package:'; then
  ninja -C "$build" -j2 demo-package ||
    echo "run_bench.sh: the sample package did not build; a stand-in is measured" >&2
fi

"$build/bench/package_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/bench/package_bench.json" --benchmark_out_format=json "$@"
