#!/usr/bin/env bash
# Cross-builds the core, launcher.exe and their tests for Windows and runs
# them under Wine: the libraries (built once, scripts/build_windows_deps.sh),
# a build folder of its own (build-win64), a fresh Wine prefix copied from
# one made once, one wineserver kept for the whole run and ended at the end.
# Headless: launcher.exe's tests show its message boxes on an X server of
# their own. The Linux build (BUILD_DIR, build) supplies launcher-pack, the
# sample artwork and the driver of those tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WIN64_BUILD_DIR:-$root/build-win64}
host=${BUILD_DIR:-$root/build}
deps=${LAUNCHER_WIN64_DEPS:-/opt/launcher-win64-deps}
export LAUNCHER_WINE_TEMPLATE=${LAUNCHER_WINE_TEMPLATE:-/var/tmp/launcher-wine-prefix}
template=$LAUNCHER_WINE_TEMPLATE
started=$(date +%s)
say() { echo "run_windows_tests.sh: $*"; }

LAUNCHER_WIN64_DEPS=$deps "$root/scripts/build_windows_deps.sh"

# No window may appear on the caller's display.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Making a prefix takes 12-17 s; a copy of a ready one takes about 2 s.
if [ ! -f "$template/system.reg" ]; then
  say "making the Wine prefix $template"
  rm -rf "$template.tmp"
  WINEPREFIX=$template.tmp wineboot -i >/dev/null 2>&1
  WINEPREFIX=$template.tmp wineserver -w
  mv "$template.tmp" "$template"
fi
mkdir -p "$build"
export WINEPREFIX=$build/wine-prefix
rm -rf "$WINEPREFIX"
cp -a "$template" "$WINEPREFIX"

# One wineserver for every test program, from the build's test discovery
# to the last test: starting one per program costs seconds each. It belongs
# to this prefix alone and is ended on every exit.
wineserver -p
# Test programs that make windows of their own (the stand-in page) show
# them on a private X server; the drivers under tests/*/wine start their own.
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <&"$ready" || { say "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
trap 'wineserver -k || true; kill $xvfb 2>/dev/null || true' EXIT
# Wine's own services start with the first program and live as long as the
# server; started by a program of their own, they hold no test's output open
# (CTest and test discovery wait for the end of a program's output).
wine wineboot </dev/null >/dev/null 2>&1

launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$host/build.ninja" ]; then
  cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launchers[@]}"
fi
nice ninja -C "$host" -j"${JOBS:-2}" launcher-pack demo-config launcher_exe_tests \
  skin_wine_tests win32_desktop_tests game_wine_tests launcher_wine_tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DLAUNCHER_WIN64_DEPS="$deps" -DLAUNCHER_HOST_BUILD="$host" "${launchers[@]}"
nice ninja -C "$build" -j"${JOBS:-2}"

cd "$build"
status=0
ctest --output-on-failure --timeout 300 || status=$?
# Tests that meet a gap of Wine skip themselves; their reasons are shown.
grep -h -A1 ': Skipped$' Testing/Temporary/LastTest.log 2>/dev/null | grep -v '^--$' || true
say "done in $(( $(date +%s) - started )) s"
exit $status
