#!/usr/bin/env bash
# Whole-run start-up measurement: the time from exec to the launcher's window
# on the screen, for the sample launcher package, beside a bare GTK program
# that decodes and paints the same artwork (config/main1.png), in the same
# run, alternating, on one private X server (Xvfb, no window manager, no
# compositor). Two figures per run: exec to the window mapped, and exec to
# the first frame of the artwork on the screen. Medians are reported.
#
#   bench/startup/measure_startup.sh [RUNS]
#
# STARTUP_BENCH_BUILD_DIR picks the build (configured in Release when it does
# not exist yet). The launcher runs from a copy of the package in a temporary
# folder with a temporary HOME, with the sample site served on 127.0.0.1:18080
# when that port is free; its first run is not counted (the browser's data
# folders are made then).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${STARTUP_BENCH_BUILD_DIR:-$root/build-startup-bench}
runs=${1:-7}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 launcher launcher-pack demo-package bare_png_window startup_probe >/dev/null
probe="$build/bench/startup/startup_probe"
bare="$build/bench/startup/bare_png_window"

work=$(mktemp -d /tmp/startup-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

mkdir -p "$work/app" "$work/home"
cp "$build/demo/launcher-demo" "$work/app/launcher-demo"
"$build/tools/launcher-pack" extract "$work/app/launcher-demo" "$work/items" >/dev/null
art="$work/items/config/main1.png"

site="no (port 18080 busy)"
if ! (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; then
  python3 -m http.server 18080 --bind 127.0.0.1 --directory "$root/demo/site" >/dev/null 2>&1 &
  pids+=($!)
  site=yes
fi

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"
xsetroot -solid '#3366CC'

run_launcher() {
  env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR HOME="$work/home" \
    "$probe" "$art" -- "$work/app/launcher-demo"
}
run_bare() { "$probe" "$art" -- "$bare" "$art"; }

echo "start-up measurement: $(nproc) cores, $(uname -r), build $build, sample site served: $site"
run_launcher >/dev/null  # makes the launcher's data folders; not counted
: >"$work/launcher"; : >"$work/bare"
for _ in $(seq "$runs"); do
  run_launcher >>"$work/launcher"
  sleep 0.3
  run_bare >>"$work/bare"
  sleep 0.3
done

report() {  # NAME FILE
  printf '%-22s exec->mapped %7.1f ms   exec->first frame %7.1f ms   (median of %d; frames: %s)\n' \
    "$1" "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)" "$runs" \
    "$(cut -d' ' -f2 "$2" | tr '\n' ' ' | sed 's/ $//')"
}
report "sample launcher" "$work/launcher"
report "bare GTK PNG window" "$work/bare"
