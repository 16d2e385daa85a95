#!/usr/bin/env bash
# Every performance figure beside its peer, in one run: installs what is
# missing (as root), builds in Release, runs each measurement and prints one
# table (figure | ours | peer | ratio | goal | met?), also written to
# BUILD/bench-results.txt and BUILD/bench-results.md.
#
#   scripts/bench.sh
#
#   RUNS=9             rounds per measurement, after one warm-up round
#   FRAME_RUNS=4       rounds of the frame-rate measurement (no warm-up round)
#   PHASER_VERSION     the game engine fetched from the npm registry for it
#   BENCH_BUILD_DIR    the Release build (default build-bench-all)
#
# Every measurement alternates ours and its peer(s) round by round and
# reports the median of the per-round ratios: the machines are shared and
# noisy, and a ratio taken within one round cancels most of what the
# neighbours do. docs/performance.md says what each figure means.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench-all}
runs=${RUNS:-9}
frame_runs=${FRAME_RUNS:-4}
started=$(date +%s)
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
export RUNS=$runs BENCH_BUILD_DIR=$build

if ! [[ "$runs" =~ ^[0-9]+$ ]] || [ "$runs" -lt 1 ]; then
  echo "bench.sh: RUNS must be a positive number of rounds" >&2
  exit 2
fi
if ! [[ "$frame_runs" =~ ^[0-9]+$ ]] || [ "$frame_runs" -lt 1 ]; then
  echo "bench.sh: FRAME_RUNS must be a positive number of rounds" >&2
  exit 2
fi

# What the project's build and tests need, then what only the measurements do.
install_packages() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench.sh: not root: nothing is installed; missing tools will stop a measurement" >&2
    return 0
  fi
  "$root/scripts/install_deps.sh"
  local extra=(chromium) missing=() p
  for p in "${extra[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # npm fetches the game engine of the frame-rate figures when they run. The
  # machine's own Node.js comes with one; Debian's serves where none is.
  command -v npm >/dev/null || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

install_packages
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
nice -n 10 ninja -C "$build" -j2 launcher launcher-pack demo-package package_bench startup_probe \
  bare_png_window bare_png_window_linked minimal_webview

work=$(mktemp -d /tmp/bench-all-XXXXXX)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# One private X server for every windowed measurement, no window manager.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "bench.sh: Xvfb did not start" >&2; exit 1; }
export BENCH_DISPLAY=":$(tr -d '\n' <"$work/display")"

: >"$work/results"
: >"$work/problems"

# Runs one measurement with a time bound, shows its output and keeps its
# RESULT lines; a failure is noted under the table, and the next one runs.
measure() {  # NUMBER NAME LIMIT_SECONDS COMMAND...
  local number=$1 name=$2 limit=$3 status=0
  shift 3
  echo
  echo "=== $name"
  if declare -F "$1" >/dev/null; then
    # A function of this script: its own commands carry the time bound.
    "$@" 2>&1 | tee "$work/out" || status=$?
  else
    timeout --kill-after=30 "$limit" "$@" 2>&1 | tee "$work/out" || status=$?
  fi
  # Figures keep their number in the table; one that has none gets this one.
  grep $'^RESULT\t' "$work/out" |
    awk -F'\t' -v OFS='\t' -v n="$number" '$2 !~ /^[0-9]/ { $2 = n " " $2 } 1' >>"$work/results" || true
  if [ "$status" -eq 124 ]; then
    echo "$name: stopped after $limit s" >>"$work/problems"
  elif [ "$status" -ne 0 ]; then
    echo "$name: failed (exit $status)" >>"$work/problems"
  fi
  if ! grep -q $'^RESULT\t' "$work/out"; then
    echo "$name: printed no RESULT line" >>"$work/problems"
  fi
}

# Figure 2: start-up's package work in-process (open the package, parse the
# configuration, decode the artwork: BM_StartUpPackageSteps) beside libpng
# decoding the same PNG bytes alone (BM_LibpngDecode). Each round is one
# process running both, so the two alternate; round 0 is the warm-up.
package_figure() {
  local bench="$build/bench/package_bench" i
  for i in $(seq 0 "$runs"); do
    timeout 300 "$bench" --benchmark_filter='^(BM_StartUpPackageSteps|BM_LibpngDecode)$' \
      --benchmark_format=json --benchmark_out="$work/package-$i.json" \
      --benchmark_out_format=json >/dev/null 2>"$work/package.err" ||
      { cat "$work/package.err" >&2; return 1; }
  done
  "$python" - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
rounds = []
for i in range(1, runs + 1):
    times = {b['name']: b for b in json.load(open('%s/package-%d.json' % (work, i)))['benchmarks']}
    ours, peer = times['BM_StartUpPackageSteps'], times['BM_LibpngDecode']
    rounds.append((ours['real_time'], peer['real_time'], ours['cpu_time'], peer['cpu_time']))
for r in rounds:
    print('  steps %.2f ms, libpng %.2f ms (CPU %.2f / %.2f ms)' % r)
ours = statistics.median(r[0] for r in rounds)
peer = statistics.median(r[1] for r in rounds)
ratio = statistics.median(r[0] / r[1] for r in rounds)
cpu_ratio = statistics.median(r[2] / r[3] for r in rounds)
print('ratio of CPU times, for information: %.3f' % cpu_ratio)
print('RESULT\t2 package open + configuration + artwork decode (peer: libpng decoding the PNG alone)'
      '\t%.2f ms\t%.2f ms\t%.3f\t<= 1.20' % (ours, peer, ratio))
PY
}

# Figure 7: the launcher as shipped without a package, stripped.
size_figure() {
  local limit=$((1024 * 1024)) size
  strip -o "$work/launcher-stripped" "$build/app/launcher"
  size=$(stat -c %s "$work/launcher-stripped")
  echo "stripped app/launcher: $size bytes"
  awk -v s="$size" -v l="$limit" 'BEGIN {
    printf "RESULT\t7 stripped launcher executable, no package (peer: 1 MiB)\t%.0f KiB\t%.0f KiB\t%.3f\t< 1.00\n",
      s / 1024, l / 1024, s / l }'
}

measure 1 "1 start-up (bench/startup/measure_startup.sh)" 900 \
  "$root/bench/startup/measure_startup.sh" "$runs"
measure 2 "2 package work (package_bench)" 900 package_figure
measure 3 "3-5 pages, game window, hand-over (bench/game/measure_game.sh)" 2400 \
  "$root/bench/game/measure_game.sh" "$runs"
# The update measurement builds without the windows, so in a folder of its own.
measure 6 "6 download (bench/update/measure_update.sh)" 2400 \
  env UPDATE_BENCH_BUILD_DIR="$build/update" "$root/bench/update/measure_update.sh" "$runs"
measure 7 "7 executable size" 60 size_figure
measure 8 "8 frame rates with a real game engine (bench/game/measure_game.sh --frames)" 1200 \
  "$root/bench/game/measure_game.sh" --frames "$frame_runs"
measure 9 "9-10 launcher.exe under Wine (bench/win32/measure_launcher_exe.sh)" 1800 \
  "$root/bench/win32/measure_launcher_exe.sh" "$runs"

# met? from the goal: "<= X", "< X", ">= X", "> X"; any other goal ("info",
# "flat") is for information or for a person to judge.
table() {  # FORMAT (text | md)
  awk -F'\t' -v format="$1" '
    function met(ratio, goal,   op, limit) {
      if (!match(goal, /^(<=|>=|<|>) *[0-9]*\.?[0-9]+$/)) return "-"
      if (ratio !~ /^[0-9]*\.?[0-9]+$/) return "n/a"
      op = goal; sub(/ *[0-9.]+$/, "", op)
      limit = goal; sub(/^[<>=]+ */, "", limit)
      ratio += 0; limit += 0
      if (op == "<=") return ratio <= limit ? "yes" : "NO"
      if (op == "<") return ratio < limit ? "yes" : "NO"
      if (op == ">=") return ratio >= limit ? "yes" : "NO"
      return ratio > limit ? "yes" : "NO"
    }
    { row[NR, 1] = $2; row[NR, 2] = $3; row[NR, 3] = $4; row[NR, 4] = $5; row[NR, 5] = $6
      row[NR, 6] = met($5, $6) }
    END {
      split("figure|ours|peer|ratio|goal|met?", head, "|")
      for (c = 1; c <= 6; c++) { width[c] = length(head[c])
        for (r = 1; r <= NR; r++) if (length(row[r, c]) > width[c]) width[c] = length(row[r, c]) }
      if (format == "md") {
        print "| " head[1] " | " head[2] " | " head[3] " | " head[4] " | " head[5] " | " head[6] " |"
        print "|---|---:|---:|---:|---|---|"
        for (r = 1; r <= NR; r++)
          print "| " row[r, 1] " | " row[r, 2] " | " row[r, 3] " | " row[r, 4] " | " row[r, 5] " | " row[r, 6] " |"
        exit
      }
      for (c = 1; c <= 6; c++) printf "%-" width[c] "s%s", head[c], c < 6 ? "  " : "\n"
      for (r = 1; r <= NR; r++)
        for (c = 1; c <= 6; c++) printf "%-" width[c] "s%s", row[r, c], c < 6 ? "  " : "\n"
    }' "$work/results"
}

revision=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
[ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ] && revision+=" with local changes"
machine="$(nproc) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)), $(free -g | awk '/Mem:/ { print $2 }') GiB, kernel $(uname -r), WebKitGTK $(pkg-config --modversion webkit2gtk-4.1 2>/dev/null || echo '?'), $(chromium --version 2>/dev/null | head -1 || echo 'no chromium')"
# Without a GPU's render node every program draws in software (Mesa's
# llvmpipe, Chromium's SwiftShader), which the frame rates depend on.
drawing="GPU render node present"
compgen -G '/dev/dri/renderD*' >/dev/null || drawing="no GPU: WebGL, canvas and compositing are drawn in software"
elapsed=$(($(date +%s) - started))
{
  echo "Figures of $(date -u '+%Y-%m-%d %H:%M UTC'), tree $revision, RUNS=$runs, FRAME_RUNS=$frame_runs (medians of paired rounds)"
  echo "Machine: $machine; $drawing"
  echo
  table text
  if [ -s "$work/problems" ]; then
    echo
    sed 's/^/problem: /' "$work/problems"
  fi
  echo
  echo "Whole run: $((elapsed / 60)) min $((elapsed % 60)) s"
} >"$build/bench-results.txt"
{
  echo "Figures of $(date -u '+%Y-%m-%d %H:%M UTC'), tree $revision, RUNS=$runs, FRAME_RUNS=$frame_runs (medians of paired rounds)."
  echo "Machine: $machine; $drawing."
  echo
  table md
  if [ -s "$work/problems" ]; then
    echo
    sed 's/^/- problem: /' "$work/problems"
  fi
} >"$build/bench-results.md"

echo
echo "=== results (also in $build/bench-results.txt and .md)"
cat "$build/bench-results.txt"
