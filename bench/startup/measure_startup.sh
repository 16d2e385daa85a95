#!/usr/bin/env bash
# Whole-run start-up measurement: the time from exec to the launcher's artwork
# (config/main1.png) on the screen, for the sample launcher package, beside a
# bare GTK program that decodes and paints the same artwork. The peer that
# counts links and loads every library the launcher does (GTK, WebKitGTK,
# libcurl, ...), so the ratio shows what the launcher itself does before its
# first frame; the bare program with GTK alone is shown for information.
#
#   bench/startup/measure_startup.sh [RUNS]     (default $RUNS, else 9)
#
# The programs alternate (launcher, linked peer, GTK-only peer, launcher, ...)
# on one private X server (Xvfb 1920x1080, no window manager, no compositor),
# each with a private temporary HOME. One warm-up round comes first and is
# not counted (the launcher makes its data folders and uses up its first run
# then). Medians are reported, and the median of the per-round ratios, which
# holds up better than a ratio of medians on a shared, noisy machine.
#
# The launcher runs from a copy of the sample package whose page addresses
# point at a private server of demo/site on a free port, so that another
# server on 127.0.0.1:18080 (a test run) neither serves nor disturbs it.
#
# STARTUP_BENCH_BUILD_DIR (else BENCH_BUILD_DIR) picks the build, configured
# in Release when it does not exist yet; BENCH_DISPLAY names an X server to
# use instead of starting one. The last line is the figure as
#   RESULT<TAB>figure<TAB>ours<TAB>peer<TAB>ratio<TAB>goal
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${STARTUP_BENCH_BUILD_DIR:-${BENCH_BUILD_DIR:-$root/build-bench-all}}
runs=${1:-${RUNS:-9}}
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
fi
nice -n 10 ninja -C "$build" -j2 launcher launcher-pack demo-package bare_png_window \
  bare_png_window_linked startup_probe >/dev/null
probe="$build/bench/startup/startup_probe"
processes="$root/bench/game/process_tree.py"

work=$(mktemp -d /tmp/startup-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# demo/site on a free port (the game measurement's server, which binds one).
"$python" "$root/bench/game/site_server.py" "$root/demo/site" "$work/port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "measure_startup.sh: the sample site did not start" >&2; exit 1; }
port=$(cat "$work/port")

# The sample package, its addresses moved to that port (the configuration is
# GBK: the byte-wise sed leaves every other byte alone).
"$build/tools/launcher-pack" extract "$build/demo/launcher-demo" "$work/items" >/dev/null
LC_ALL=C sed -i "s|127\.0\.0\.1:18080|127.0.0.1:$port|g" "$work/items/config/cg.txt"
mkdir -p "$work/app" "$work/home-launcher" "$work/home-linked" "$work/home-bare"
"$build/tools/launcher-pack" build "$build/app/launcher" "$work/items/config" \
  -o "$work/app/launcher-demo" >/dev/null
art="$work/items/config/main1.png"

# shellcheck source=bench/private_display.sh
. "$root/bench/private_display.sh"
use_private_display measure_startup.sh
# A background the artwork differs from, so the probe can tell it arrived.
xsetroot -solid '#3366CC'

# One timed start of a program: prints "map_ms frame_ms". The probe gives up
# after 30 s; `timeout` bounds the probe itself. Whatever the program left
# running (helpers outside its process group) is ended by its run tag.
run_once() {  # HOME PROGRAM [ARGUMENTS...]
  local home=$1 tag status=0
  shift
  tag="BENCH_RUN=startup-$$-$RANDOM$RANDOM"
  env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR \
    HOME="$home" "$tag" timeout 45 "$probe" "$art" -- "$@" 2>"$work/probe.err" || status=$?
  "$python" "$processes" stop 0 "$tag" || true
  if [ "$status" -ne 0 ]; then
    echo "($(tr '\n' ' ' <"$work/probe.err")exit $status)" >&2
    return 1
  fi
}

run_launcher() { run_once "$work/home-launcher" "$work/app/launcher-demo"; }
run_linked() { run_once "$work/home-linked" "$build/bench/startup/bare_png_window_linked" "$art"; }
run_bare() { run_once "$work/home-bare" "$build/bench/startup/bare_png_window" "$art"; }
programs=(run_launcher run_linked run_bare)

# One round: every program once, in order. A program that fails is tried
# once more; if it fails again the round is skipped, said so, and not counted.
round() {  # NUMBER -> "launcher_frame linked_frame bare_frame"
  local line="" program out
  for program in "${programs[@]}"; do
    if ! out=$($program); then
      echo "round $1: ${program#run_} failed; trying it again" >&2
      sleep 1
      if ! out=$($program); then
        echo "round $1: ${program#run_} failed again; round skipped" >&2
        return 1
      fi
    fi
    line+="${out#* } "
    sleep 0.3
  done
  echo "${line% }"
}

echo "start-up measurement: $(nproc) cores, $(uname -r), build $build, $runs rounds"
round warm-up >/dev/null || true
: >"$work/rounds"
for i in $(seq "$runs"); do
  if line=$(round "$i"); then echo "$line" >>"$work/rounds"; fi
done
counted=$(wc -l <"$work/rounds")
if [ "$counted" -eq 0 ]; then
  echo "measure_startup.sh: no round completed" >&2
  exit 1
fi

column_median() { awk -v c="$1" '{ print $c }' "$work/rounds" | median; }
ratio_median() { awk -v a="$1" -v b="$2" '$a > 0 && $b > 0 { print $a / $b }' "$work/rounds" | median; }
launcher=$(column_median 1)
linked=$(column_median 2)
bare=$(column_median 3)
ratio_linked=$(ratio_median 1 2)
ratio_bare=$(ratio_median 1 3)

echo "exec -> artwork on screen, ms per round (launcher linked-peer GTK-only-peer):"
sed 's/^/  /' "$work/rounds"
printf '%-44s %7.1f ms\n' "sample launcher" "$launcher" \
  "bare PNG window, launcher's libraries loaded" "$linked" \
  "bare PNG window, GTK alone" "$bare"
printf 'ratio launcher / linked peer %.3f, launcher / GTK-only peer %.3f (medians of %d paired rounds)\n' \
  "$ratio_linked" "$ratio_bare" "$counted"
printf 'RESULT\t%s\t%.0f ms\t%.0f ms\t%.3f\t%s\n' \
  "1 exec -> launcher artwork on screen (peer: bare PNG window, same libraries)" \
  "$launcher" "$linked" "$ratio_linked" "<= 1.10"
