#!/usr/bin/env bash
# The Windows demo (scripts/demo.sh --windows): cross-builds launcher-demo.exe
# and runs it under Wine on a private Xvfb with a compositor and a tray host,
# then saves screenshots of the launcher and of the game window. Pages do not
# render under Debian's Wine, so the game window is opened straight from a
# second package whose `firstUrl` names the sample game page, and the pages
# show as the stand-in page (one colour and the address).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=${BUILD_DIR:-$root/build}
build=${WIN64_BUILD_DIR:-$root/build-win64}
deps=${LAUNCHER_WIN64_DEPS:-/opt/launcher-win64-deps}
template=${LAUNCHER_WINE_TEMPLATE:-/var/tmp/launcher-wine-prefix}
port=18080
seconds=${DEMO_SECONDS:-10}
say() { echo "demo: $*"; }

"$root/scripts/install_deps.sh"
LAUNCHER_WIN64_DEPS=$deps "$root/scripts/build_windows_deps.sh"
cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$host" -j2 launcher-pack demo-config
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DLAUNCHER_WIN64_DEPS="$deps" -DLAUNCHER_HOST_BUILD="$host"
ninja -C "$build" -j2 launcher demo-package

# The second package: the sample configuration with the game page as its
# first address, so that start-up opens the game window at once.
out=$build/demo
game_config=$out/game-config
rm -rf "$game_config"
cp -a "$host/demo/config" "$game_config"
sed -i "s|^firstUrl=.*|firstUrl=http://127.0.0.1:$port/game/play.html?gameclient=1\&server=1|" \
  "$game_config/cg.txt"
"$host/tools/launcher-pack" build "$build/app/win32/launcher.exe" "$game_config" \
  -o "$out/launcher-demo-game.exe"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/demo/site" \
  >"$out/site.log" 2>&1 &
pids+=($!)
say "sample site on http://127.0.0.1:$port/"

# Always a private X server: Wine's desktop process binds to the display it
# starts on, and the caller's display is left alone.
unset WAYLAND_DISPLAY
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 number <&"$ready"
export DISPLAY=:$number
xsetroot -solid '#3a6ea5'
xcompmgr >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 \
  >/dev/null 2>&1 &
pids+=($!)

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's browser control renders no page: the pages show as stand-ins.
export LAUNCHER_STAND_IN_PAGES=1
if [ ! -f "$template/system.reg" ]; then
  say "making the Wine prefix $template"
  rm -rf "$template.tmp"
  WINEPREFIX=$template.tmp wineboot -i >/dev/null 2>&1
  WINEPREFIX=$template.tmp wineserver -w
  mv "$template.tmp" "$template"
fi
export WINEPREFIX=$out/wine-prefix
rm -rf "$WINEPREFIX"
cp -a "$template" "$WINEPREFIX"
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
# Chinese texts draw with the CJK font through a font link.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1

run_and_shoot() {
  local exe=$1 shot=$2 what=$3
  say "running $(basename "$exe") under Wine on Xvfb $DISPLAY"
  wine "$exe" >"$out/$(basename "$exe" .exe).log" 2>&1 &
  local pid=$!
  sleep "$seconds"
  import -window root "$shot"
  say "screenshot of $what saved to $shot"
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wineserver -p
}
run_and_shoot "$out/launcher-demo.exe" "$out/wine-launcher.png" "the launcher"
run_and_shoot "$out/launcher-demo-game.exe" "$out/wine-game.png" "the game window"
