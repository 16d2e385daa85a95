#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a short, bounded time, starting from a freshly generated corpus plus what
# earlier runs in the same build folder found.
#
#   scripts/run_fuzz.sh [SECONDS_PER_TARGET]       (default 20, or FUZZ_SECONDS)
#
# Exits non-zero when a target crashes, leaks, hangs or runs out of memory; the
# input that did it is kept under BUILD/fuzz/artifacts/ and the log is shown.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-${FUZZ_SECONDS:-20}}
targets=(package_reader_fuzz config_text_fuzz script_call_fuzz update_rules_fuzz)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLAUNCHER_FUZZ=ON -DLAUNCHER_GUI=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C "$build" -j2 "${targets[@]}" make_fuzz_seeds

work=$build/fuzz
rm -rf "$work/seeds"
"$work/make_fuzz_seeds" "$work/seeds"
# The sample package's configuration text, when it is there, is a real one.
if [ -d "$root/demo" ]; then
  n=0
  while IFS= read -r -d '' text; do
    n=$((n + 1))
    cp "$text" "$work/seeds/config_text_fuzz/demo-$n.txt"
  done < <(find "$root/demo" -name cg.txt -print0)
fi

status=0
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target" "$work/artifacts"
  log=$work/$target.log
  echo "run_fuzz.sh: $target for ${seconds}s"
  # The outer timeout only guards against a run that libFuzzer cannot stop.
  if timeout --kill-after=10 $((seconds + 120)) "$work/$target" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -dict="$root/fuzz/$target.dict" -artifact_prefix="$work/artifacts/$target-" \
      -print_final_stats=1 "$work/corpus/$target" "$work/seeds/$target" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' "$log" | sed 's/^/  /' || true
  else
    status=1
    echo "run_fuzz.sh: $target FAILED (log $log):" >&2
    tail -n 60 "$log" >&2
  fi
done
exit $status
