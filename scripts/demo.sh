#!/usr/bin/env bash
# Installs what is needed, builds the sample launcher package and runs it
# against the sample site served on 127.0.0.1:18080. Without a display it runs
# under Xvfb, saves a screenshot and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --windows: the Windows build under Wine instead (scripts/demo_windows.sh).
if [ "${1:-}" = --windows ]; then
  shift
  exec "$root/scripts/demo_windows.sh" "$@"
fi
build=${BUILD_DIR:-$root/build}
port=18080

"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" -j2 launcher launcher-pack demo-package

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/demo/site" \
  >"$build/demo/site.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port/launcher/news.html" >/dev/null && break
  sleep 0.1
done
echo "demo: sample site on http://127.0.0.1:$port/"

launcher="$build/demo/launcher-demo"
"$build/tools/launcher-pack" check "$launcher" || true

if [ -n "${DISPLAY:-}" ]; then
  echo "demo: running $launcher"
  "$launcher" "$@"
  exit 0
fi

display=:${DEMO_DISPLAY:-77}
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display
xsetroot -solid '#3a6ea5'
xcompmgr >/dev/null 2>&1 &
pids+=($!)
echo "demo: no display; running $launcher under Xvfb $display"
"$launcher" "$@" &
pids+=($!)
sleep "${DEMO_SECONDS:-8}"
shot="$build/demo/screenshot.png"
import -window root "$shot"
echo "demo: screenshot of the launcher saved to $shot"

# Plays the player: the first-run page's "进入" (on later runs that point is
# plain news text), then the news page's "开始游戏", at the places the sample
# pages put them in the centred launcher. The launcher hands the game address
# over and the game window opens in its place.
xdotool mousemove 749 430 click 1
sleep 3
xdotool mousemove 749 633 click 1
sleep "${DEMO_SECONDS:-8}"
game_shot="$build/demo/game-screenshot.png"
import -window root "$game_shot"
echo "demo: screenshot of the game window saved to $game_shot"
