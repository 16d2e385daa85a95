#!/usr/bin/env bash
# Whole-run measurement of the game window: the time from exec to the game
# page's load event, and the proportional memory (PSS) of all the program's
# processes once the page has loaded, for the sample package opened straight
# into its game window (a configured start page), beside a minimal GTK
# program showing the same page in one WebKitWebView. Both run alternately in
# the same run, on one private X server (Xvfb 1920x1080, no window manager),
# against the sample site served on 127.0.0.1. Medians are reported, and the
# ratio of the launcher's figure to the peer's.
#
#   bench/game/measure_game.sh [RUNS]
#
# GAME_BENCH_BUILD_DIR picks the build (configured in Release when it does not
# exist yet). Each program runs in a process group of its own with a
# temporary HOME; the first run of each is not counted (data folders, caches).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${GAME_BENCH_BUILD_DIR:-$root/build-game-bench}
runs=${1:-7}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
fi
ninja -C "$build" -j2 launcher launcher-pack demo-package minimal_webview >/dev/null

work=$(mktemp -d /tmp/game-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The sample site, with the arrival time (ms since the epoch) of every
# request logged: the page reports its load event to /report?...&loaded.
cat >"$work/site.py" <<'PY'
import http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        with open(sys.argv[3], 'a') as log:
            log.write('%d %s\n' % (int(time.time() * 1000), self.path))
        if self.path.startswith('/report'):
            self.send_response(204); self.end_headers(); return
        super().do_GET()
http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])),
    lambda *a: Handler(*a, directory=sys.argv[2]))
server.serve_forever()
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
: >"$work/requests"
python3 "$work/site.py" "$port" "$root/demo/site" "$work/requests" &
pids+=($!)
for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/game/play.html" >/dev/null && break; sleep 0.05; done
page="http://127.0.0.1:$port/game/play.html?gameclient=1&server=1"

# The sample package opened straight into its game window on that page.
"$build/tools/launcher-pack" extract "$build/demo/launcher-demo" "$work/items" >/dev/null
sed -i "s|^firstUrl=.*|firstUrl=$page\r|" "$work/items/config/cg.txt"
mkdir -p "$work/app"
"$build/tools/launcher-pack" build "$build/app/launcher" "$work/items/config" \
  -o "$work/app/game-demo" >/dev/null

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# The PSS in kB of every process of group PGID.
group_pss() {
  local total=0 pid pss
  for pid in $(ps -o pid= -g "$1"); do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

# Runs one program until its page reported its load; prints "ms pss_kB".
measure() {  # HOME_DIR PROGRAM [ARGUMENTS...]
  local home=$1; shift
  local lines start loaded pid
  lines=$(wc -l <"$work/requests")
  start=$(date +%s%3N)
  env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR HOME="$home" \
    setsid "$@" >/dev/null 2>&1 &
  pid=$!
  loaded=""
  for _ in $(seq 600); do
    loaded=$(tail -n +"$((lines + 1))" "$work/requests" | awk '/loaded/ { print $1; exit }')
    [ -n "$loaded" ] && break
    sleep 0.02
  done
  sleep 1  # the page settles (its frames, sound) before memory is read
  local pss
  pss=$(group_pss "$pid")
  kill -TERM -- "-$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "$loaded" ]; then echo "-1 $pss"; else echo "$((loaded - start)) $pss"; fi
}

mkdir -p "$work/home-launcher" "$work/home-peer"
run_launcher() { measure "$work/home-launcher" "$work/app/game-demo"; }
run_peer() { measure "$work/home-peer" "$build/bench/game/minimal_webview" "$page"; }

echo "game window measurement: $(nproc) cores, $(uname -r), build $build"
run_launcher >/dev/null
run_peer >/dev/null
: >"$work/launcher"; : >"$work/peer"
for _ in $(seq "$runs"); do
  run_launcher >>"$work/launcher"
  run_peer >>"$work/peer"
done

report() {  # NAME FILE
  printf '%-26s exec->page load %7.1f ms   PSS %7.1f MB   (median of %d)\n' "$1" \
    "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median | awk '{ print $1 / 1024 }')" \
    "$runs"
}
report "sample game window" "$work/launcher"
report "minimal WebKitGTK window" "$work/peer"
paste -d' ' "$work/launcher" "$work/peer" |
  awk '$1 > 0 && $3 > 0 { print $1 / $3, $2 / $4 }' >"$work/ratios"
printf 'ratio (game window / minimal): load %.2f   PSS %.2f   (medians of the paired runs)\n' \
  "$(cut -d' ' -f1 "$work/ratios" | median)" "$(cut -d' ' -f2 "$work/ratios" | median)"
