#!/usr/bin/env bash
# launcher.exe under Wine: its stripped size beside the 1.5 MB it must stay
# under, and the time from its start to its start-up failure box on the
# screen beside the least Windows program that shows one message box
# (one_message_box.exe). launcher.exe runs bare, with nothing appended, so
# it maps itself, finds no package and shows "没有附加配置文件,请打包配置文件".
#
#   bench/win32/measure_launcher_exe.sh [RUNS]     (default $RUNS, else 9)
#
# The two alternate (launcher.exe, peer, launcher.exe, ...) after one
# warm-up round that is not counted, on one private X server (no window
# manager) and one Wine prefix whose wineserver stays up for the whole run,
# as it does on a running Windows; a time is from exec of `wine PROGRAM` to
# the first window mapped on the screen. Medians are reported, and the
# median of the per-round ratios.
#
# BENCH_BUILD_DIR picks the Linux build that holds the probe (Release when
# it is made here); the Windows build is BENCH_BUILD_DIR/win64.
# LAUNCHER_WINE_TEMPLATE names a ready prefix to copy (made by
# scripts/run_windows_tests.sh); BENCH_DISPLAY an X server to use. The last
# lines are the figures as RESULT<TAB>figure<TAB>ours<TAB>peer<TAB>ratio<TAB>goal.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench-all}
winbuild=$build/win64
runs=${1:-${RUNS:-9}}
template=${LAUNCHER_WINE_TEMPLATE:-/var/tmp/launcher-wine-prefix}
size_limit=1500000

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
fi
nice -n 10 ninja -C "$build" -j2 startup_probe >/dev/null
"$root/scripts/build_windows_deps.sh" >/dev/null
cmake -S "$root" -B "$winbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" >/dev/null
nice -n 10 ninja -C "$winbuild" -j2 launcher one_message_box >/dev/null
probe="$build/bench/startup/startup_probe"

work=$(mktemp -d /tmp/launcher-exe-bench-XXXXXX)
pids=()
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# shellcheck source=bench/private_display.sh
. "$root/bench/private_display.sh"
use_private_display measure_launcher_exe.sh

[ -f "$template/system.reg" ] && cp -a "$template" "$WINEPREFIX"
wineserver -p
# Wine's services start here, with this display, and stay up.
wine wineboot </dev/null >/dev/null 2>&1
# The dialog font draws Chinese through the CJK font, as on a Chinese Windows.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
mkdir -p "$work/app"
cp "$winbuild/app/win32/launcher.exe" "$winbuild/bench/win32/one_message_box.exe" "$work/app/"

size=$(stat -c %s "$work/app/launcher.exe")
echo "launcher.exe (stripped, no package): $size bytes"

run_once() {  # PROGRAM -> map_ms
  timeout 45 "$probe" --first-map -- wine "$1"
}

echo "launcher.exe measurement: $(nproc) cores, $(uname -r), $(wine --version 2>/dev/null), $runs rounds"
run_once "$work/app/launcher.exe" >/dev/null && run_once "$work/app/one_message_box.exe" >/dev/null || true
: >"$work/rounds"
for i in $(seq "$runs"); do
  if ours=$(run_once "$work/app/launcher.exe") && peer=$(run_once "$work/app/one_message_box.exe"); then
    echo "$ours $peer" >>"$work/rounds"
  else
    echo "round $i: a program showed no window; round skipped" >&2
  fi
done
counted=$(wc -l <"$work/rounds")
[ "$counted" -gt 0 ] || { echo "measure_launcher_exe.sh: no round completed" >&2; exit 1; }

echo "start -> failure box on screen, ms per round (launcher.exe one_message_box.exe):"
sed 's/^/  /' "$work/rounds"
ours=$(awk '{ print $1 }' "$work/rounds" | median)
peer=$(awk '{ print $2 }' "$work/rounds" | median)
ratio=$(awk '$1 > 0 && $2 > 0 { print $1 / $2 }' "$work/rounds" | median)
printf 'RESULT\t%s\t%.0f KiB\t%.0f KiB\t%.3f\t%s\n' \
  "9 stripped launcher.exe, no package (peer: 1.5 MB)" \
  "$(awk -v s="$size" 'BEGIN { print s / 1024 }')" \
  "$(awk -v s="$size_limit" 'BEGIN { print s / 1024 }')" \
  "$(awk -v s="$size" -v l="$size_limit" 'BEGIN { print s / l }')" "< 1.00"
printf 'RESULT\t%s\t%.0f ms\t%.0f ms\t%.3f\t%s\n' \
  "10 launcher.exe under Wine: start -> start-up failure box (peer: a program showing one box)" \
  "$ours" "$peer" "$ratio" "<= 1.20"
