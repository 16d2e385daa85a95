#!/usr/bin/env bash
# Whole-run measurements of the launcher's pages and of the game window, each
# beside a peer, in one alternation (every round runs every program once, in
# this order):
#
#   pages     the sample launcher with both its page areas (news.html and
#             notice.html) loaded: PSS of its whole process tree
#   news      minimal_webview, a GTK program with one WebKitWebView, showing
#             news.html: the peer of `pages`
#   game      the sample package opened straight into its game window (a
#             configured firstUrl): exec -> the game page's `load` event, PSS
#   minimal   minimal_webview showing the game page: the peer of `game`
#   sandboxed the same with its web process in WebKit's sandbox, as the game
#             window runs it: how much of `game`'s time the sandbox takes
#   chromium  `chromium --app=` on the game page, a fresh profile each round:
#             the second peer of `game`'s time; its PSS for information
#   handover  the sample launcher whose news page, once loaded, reports
#             /report?...handover and clicks its own start link; the time
#             from that report to the game page's `load` is the hand-over,
#             compared with `game`'s fresh exec of the same round
#
#   bench/game/measure_game.sh [RUNS]     (default $RUNS, else 9)
#
# With --frames it measures frame rates instead, with a real game engine:
# Phaser, fetched from the npm registry by `npm pack` into the run's
# temporary folder (PHASER_VERSION, default below; nothing of it is kept),
# drives bench/game/sprites.html, which moves 2,000 and 10,000 sprites with
# the WebGL and with the canvas renderer and reports each rate. Each round
# runs the page in
#
#   game      the game window (a package whose firstUrl is the page)
#   sandboxed minimal_webview --sandbox: the same engine in the same sandbox
#   chromium  chromium --app=, allowed its software WebGL (SwiftShader)
#
#   bench/game/measure_game.sh --frames [RUNS]   (default $FRAME_RUNS, else 4)
#
# Every step of the page draws for a while before its rate is taken, so no
# round is thrown away as a warm-up here.
#
# These machines have no GPU: every renderer, WebGL included, draws in
# software (Mesa's llvmpipe for WebKit, SwiftShader for Chromium's WebGL).
#
# Pages come from a copy of demo/site served by site_server.py on a free
# port, which notes when each request arrives; the copied launcher pages
# report their `load` event to it (the game page does so itself). The
# launcher packages are copies of the sample whose addresses point at that
# port, with no first-run page (the first run would show welcome.html).
# Every program runs with a private temporary HOME on one private X server
# (Xvfb 1920x1080, no window manager; BENCH_DISPLAY names one to use instead).
# Memory is read 1 s after the last load, over the program's whole process
# tree (process_tree.py), and its private dirty memory, for the whole tree
# and for the program's own process, its web processes, its network process
# and the rest (the sandbox's helpers); PSS drifts with whatever else runs on
# the machine, private dirty memory does not. One warm-up round is not
# counted. A program that does not load within its limit is tried once
# more, then its round is skipped, visibly. Medians, and medians of the per-round ratios, are
# reported; the last lines are the figures as
#   RESULT<TAB>figure<TAB>ours<TAB>peer<TAB>ratio<TAB>goal
#
# GAME_BENCH_BUILD_DIR (else BENCH_BUILD_DIR) picks the build, configured in
# Release when it does not exist yet; CHROMIUM the browser (default chromium;
# without one its figures are reported as not measured).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/bench/game"
build=${GAME_BENCH_BUILD_DIR:-${BENCH_BUILD_DIR:-$root/build-bench-all}}
mode=pages
if [ "${1:-}" = --frames ]; then
  mode=frames
  shift
  runs=${1:-${FRAME_RUNS:-4}}
else
  runs=${1:-${RUNS:-9}}
fi
phaser_version=${PHASER_VERSION:-3.90.0}
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
chromium=$(command -v "${CHROMIUM:-chromium}" || true)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF >/dev/null
fi
nice -n 10 ninja -C "$build" -j2 launcher launcher-pack demo-package minimal_webview >/dev/null
minimal="$build/bench/game/minimal_webview"

work=$(mktemp -d /tmp/game-bench-XXXXXX)
pids=()
cleanup() {
  # A run interrupted midway: its program is still up.
  if [ -s "$work/running-tag" ]; then
    "$python" "$here/process_tree.py" stop 0 "$(cat "$work/running-tag")" || true
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now_ms() { local t=${EPOCHREALTIME/./}; echo "${t:0:${#t}-3}"; }

# The site: the launcher pages report their load; news.html?handover then
# reports the hand-over and follows its start link as a click would.
cp -r "$root/demo/site" "$work/site"
cat >"$work/load-report.html" <<'HTML'
<script>
addEventListener('load', function () {
  var page = location.pathname.split('/').pop();
  new Image().src = '/report?page=' + page + '&loaded';
  if (location.search.indexOf('handover') < 0) return;
  var start = document.getElementById('start'), started = false;
  function go() { if (!started) { started = true; start.click(); } }
  var report = new Image();
  report.onload = report.onerror = go;
  report.src = '/report?page=' + page + '&handover';
  setTimeout(go, 1000);
});
</script>
HTML
for page in news notice; do
  "$python" - "$work/site/launcher/$page.html" "$work/load-report.html" <<'PY'
import sys
page, snippet = sys.argv[1], open(sys.argv[2]).read()
text = open(page).read()
open(page, 'w').write(text.replace('</body>', snippet + '</body>', 1))
PY
done
# The engine, for the frame rates: the registry's package as it is
# published, unpacked in the run's folder and served beside the page.
if [ "$mode" = frames ]; then
  command -v npm >/dev/null || { echo "measure_game.sh: npm is needed to fetch the engine" >&2; exit 1; }
  mkdir -p "$work/engine" "$work/site/frames"
  if ! packed=$(cd "$work/engine" && timeout 300 npm pack "phaser@$phaser_version" --silent 2>"$work/npm.err"); then
    cat "$work/npm.err" >&2
    echo "measure_game.sh: phaser@$phaser_version could not be fetched from the npm registry" >&2
    exit 1
  fi
  tar -xzf "$work/engine/${packed##*$'\n'}" -C "$work/engine" package/dist/phaser.min.js
  cp "$work/engine/package/dist/phaser.min.js" "$here/sprites.html" "$work/site/frames/"
fi
"$python" "$here/site_server.py" "$work/site" "$work/port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "measure_game.sh: the site server did not start" >&2; exit 1; }
base="http://127.0.0.1:$(cat "$work/port")"
game_page="$base/game/play.html?gameclient=1&server=1"
# Each step: a renderer and a number of sprites; the engine draws for 0.5 s,
# then the rate is taken over 1 s (sprites.html: at least a few frames each).
frame_steps=(webgl-2000 webgl-10000 canvas-2000 canvas-10000)
frame_page="$base/frames/sprites.html?plan=$(IFS=,; echo "${frame_steps[*]}")&warm=500&window=1000"

# The packages, each in a folder of its own (the launcher keeps config.ini
# beside itself). The configuration is GBK with CR LF: sed works byte-wise.
"$build/tools/launcher-pack" extract "$build/demo/launcher-demo" "$work/items" >/dev/null
cg="$work/items/config/cg.txt"
LC_ALL=C sed -i -e "s|http://127\.0\.0\.1:18080|$base|g" -e 's|^first_run_url=.*|first_run_url=\r|' "$cg"
cp "$cg" "$work/cg.pages"
LC_ALL=C sed -i "s|^url=\(.*\)/launcher/news\.html|url=\1/launcher/news.html?handover|" "$cg"
cp "$cg" "$work/cg.handover"
cp "$work/cg.pages" "$cg"
LC_ALL=C sed -i "s|^firstUrl=.*|firstUrl=${game_page//&/\\&}\r|" "$cg"
cp "$cg" "$work/cg.game"
LC_ALL=C sed -i "s|^firstUrl=.*|firstUrl=${frame_page//&/\\&}\r|" "$cg"
cp "$cg" "$work/cg.frames"
kinds=(pages handover game)
[ "$mode" = frames ] && kinds=(frames)
for kind in "${kinds[@]}"; do
  cp "$work/cg.$kind" "$cg"
  mkdir -p "$work/app-$kind" "$work/home-$kind"
  "$build/tools/launcher-pack" build "$build/app/launcher" "$work/items/config" \
    -o "$work/app-$kind/launcher-demo" >/dev/null
done
mkdir -p "$work/home-news" "$work/home-minimal" "$work/home-sandboxed" "$work/home-chromium"

# shellcheck source=bench/private_display.sh
. "$root/bench/private_display.sh"
use_private_display measure_game.sh

# Starts a program with a private HOME and a run tag that its processes
# inherit; sets `program_pid`, `start_ms` and `mark` (requests so far).
launch() {  # HOME PROGRAM [ARGUMENTS...]
  local home=$1
  shift
  running_tag="BENCH_RUN=game-$$-$RANDOM$RANDOM"
  echo "$running_tag" >"$work/running-tag"
  mark=$(curl -fs --max-time 5 "$base/bench/mark")
  start_ms=$(now_ms)
  env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DESKTOP_DIR \
    HOME="$home" "$running_tag" setsid "$@" >/dev/null 2>"$work/program.err" &
  program_pid=$!
}

# The arrival time of the first request since the launch whose path holds
# TEXT; fails after SECONDS.
arrival() {  # TEXT SECONDS
  local at
  at=$(curl -fsG --max-time $(($2 + 5)) --data "since=$mark" --data "timeout=$2" \
    --data-urlencode "match=$1" "$base/bench/wait") || at=timeout
  if [ "$at" = timeout ]; then
    echo "(no $1 within $2 s; requests since the start: $(curl -fsG --max-time 5 \
      --data "since=$mark" "$base/bench/log" | awk '{ printf "%s ", $2 }'))" >&2
    return 1
  fi
  echo "$at"
}

# The memory of the program's process tree, in kB, as
# "PSS,DIRTY,UI_PSS,UI_DIRTY,WEB_PSS,WEB_DIRTY,NET_PSS,NET_DIRTY,OTHER_PSS,OTHER_DIRTY"
# (DIRTY: private dirty memory); the process names counted go to
# $work/names-LABEL once, so the report can show that WebKit's web and
# network processes (Chromium's renderers) were among them.
tree_pss() {  # LABEL
  local line total names parts
  line=$("$python" "$here/process_tree.py" pss "$program_pid" "$running_tag")
  IFS=$'\t' read -r total names parts <<<"$line"
  [ -s "$work/names-$1" ] || echo "$names" >"$work/names-$1"
  awk -v total="$total" '{ dirty = 0; out = ""
    for (i = 1; i <= NF; i++) { split($i, kv, "="); split(kv[2], v, ","); dirty += v[2]; out = out "," v[1] "," v[2] }
    print total "," dirty out }' <<<"$parts"
}

finish() {
  "$python" "$here/process_tree.py" stop "$program_pid" "$running_tag" || true
  wait "$program_pid" 2>/dev/null || true
  : >"$work/running-tag"
}

# Each prints "MS MEMORY": exec -> last load (or the hand-over), and the
# memory as `tree_pss` gives it.
run_pages() {
  launch "$work/home-pages" "$work/app-pages/launcher-demo"
  local news notice
  if ! news=$(arrival "page=news.html&loaded" 20) ||
    ! notice=$(arrival "page=notice.html&loaded" 20); then
    finish
    return 1
  fi
  sleep 1
  local pss
  pss=$(tree_pss pages)
  finish
  echo "$(((news > notice ? news : notice) - start_ms)) $pss"
}

# Runs a program until a page reports MATCH; prints "MS MEMORY".
run_until_loaded() {  # LABEL MATCH PROGRAM [ARGUMENTS...]
  local label=$1 match=$2
  shift 2
  launch "$work/home-$label" "$@"
  local loaded pss
  loaded=$(arrival "$match" 20) || { finish; return 1; }
  sleep 1
  pss=$(tree_pss "$label")
  finish
  echo "$((loaded - start_ms)) $pss"
}
run_peer() {  # LABEL MATCH ARGUMENTS...
  local label=$1 match=$2
  shift 2
  run_until_loaded "$label" "$match" "$minimal" "$@"
}
run_news() { run_peer news "page=news.html&loaded" "$base/launcher/news.html"; }
run_minimal() { run_peer minimal "page=play.html&loaded" "$game_page"; }
# The same with the page's web process in WebKit's sandbox, as the game
# window runs it: what the sandbox costs, for information.
run_sandboxed() { run_peer sandboxed "page=play.html&loaded" --sandbox "$game_page"; }

run_game() { run_until_loaded game "page=play.html&loaded" "$work/app-game/launcher-demo"; }

# A fresh profile each round, and flags that keep Chromium from first-run
# work and from reaching out: every host name but 127.0.0.1 fails to resolve.
# Autoplay is allowed as in the game window. Sets `flags`.
chromium_flags() {  # PROFILE
  # shellcheck disable=SC2054  # the commas are within arguments
  flags=(--user-data-dir="$1" --no-first-run --no-default-browser-check --disable-sync
    --password-store=basic --disable-background-networking --disable-component-update
    --host-resolver-rules="MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"
    --autoplay-policy=no-user-gesture-required --window-position=0,0 --window-size=1920,1080)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
}

run_chromium() {
  local profile="$work/chromium-profile" loaded pss status=0 flags
  rm -rf "$profile"
  chromium_flags "$profile"
  launch "$work/home-chromium" "$chromium" "${flags[@]}" --app="$game_page"
  loaded=$(arrival "page=play.html&loaded" 30) || status=1
  if [ "$status" -eq 0 ]; then
    sleep 1
    pss=$(tree_pss chromium)
  fi
  finish
  rm -rf "$profile"
  [ "$status" -eq 0 ] && echo "$((loaded - start_ms)) $pss"
}

run_handover() {
  launch "$work/home-handover" "$work/app-handover/launcher-demo"
  local clicked loaded
  if ! clicked=$(arrival "page=news.html&handover" 20) ||
    ! loaded=$(arrival "page=play.html&loaded" 20); then
    finish
    return 1
  fi
  finish
  echo "$((loaded - clicked)) 0"
}

# Runs a program on the frame-rate page until it reports its last step;
# prints the steps' frames per second, "F1,F2,...", 0 for a step that failed
# or drew with another renderer than the one it asked for (said on stderr).
# The renderer names the engine saw go to $work/renderer-LABEL once.
run_frames_of() {  # LABEL PROGRAM [ARGUMENTS...]
  local label=$1
  shift
  mkdir -p "$work/home-$label"
  launch "$work/home-$label" "$@"
  if ! arrival "page=sprites&done" 120 >/dev/null; then
    finish
    return 1
  fi
  curl -fsG --max-time 5 --data "since=$mark" "$base/bench/log" >"$work/frames.log" || true
  finish
  "$python" - "$work/frames.log" "$work/renderer-$label" "${frame_steps[@]}" <<'PY'
import os, sys, urllib.parse
log, renderer_file, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
reports = {}
for line in open(log):
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(line.split(' ', 1)[-1].strip()).query)
    if 'step' in query:
        reports[query['step'][0]] = {k: v[0] for k, v in query.items()}
rates = []
for step in steps:
    report = reports.get(step, {})
    wanted = step.split('-')[0]
    if not report or report.get('error') or report.get('used') != wanted:
        print('step %s: %s' % (step, report.get('error') or
              ('drew with %s' % report['used'] if report else 'no report')), file=sys.stderr)
        rates.append('0')
        continue
    rates.append(report['fps'])
    if wanted == 'webgl' and report.get('gl') and not os.path.exists(renderer_file):
        open(renderer_file, 'w').write(report['gl'] + '\n')
print(','.join(rates))
PY
}
run_frames_game() { run_frames_of frames_game "$work/app-frames/launcher-demo"; }
run_frames_sandboxed() { run_frames_of frames_sandboxed "$minimal" --sandbox "$frame_page"; }
# Chromium refuses WebGL on a machine without a GPU unless told to draw it
# in software (SwiftShader); everything else is as in `run_chromium`.
run_frames_chromium() {
  local profile="$work/chromium-profile" flags status=0
  rm -rf "$profile"
  chromium_flags "$profile"
  run_frames_of frames_chromium "$chromium" "${flags[@]}" --enable-unsafe-swiftshader \
    --app="$frame_page" || status=1
  rm -rf "$profile"
  return "$status"
}

if [ "$mode" = frames ]; then
  programs=(frames_game frames_sandboxed)
  [ -n "$chromium" ] && programs+=(frames_chromium)
else
  programs=(pages news game minimal sandboxed)
  [ -n "$chromium" ] && programs+=(chromium)
  programs+=(handover)
fi

# One round: every program once. A program that fails is tried once more; if
# it fails again the round is skipped, said so, and not counted.
round() {  # NUMBER -> "program=VALUE,VALUE... ..."
  local line="" program out
  for program in "${programs[@]}"; do
    if ! out=$("run_$program"); then
      echo "round $1: $program failed ($(tail -c 300 "$work/program.err" | tr '\n' ' ')); trying it again" >&2
      sleep 1
      if ! out=$("run_$program"); then
        echo "round $1: $program failed again; round skipped" >&2
        return 1
      fi
    fi
    line+="$program=${out/ /,} "
    sleep 0.3
  done
  echo "${line% }"
}

if [ "$mode" = frames ]; then
  echo "frame rates with phaser@$phaser_version: $(nproc) cores, $(uname -r), build $build, $runs rounds"
else
  echo "pages and game window measurement: $(nproc) cores, $(uname -r), build $build, $runs rounds"
fi
echo "chromium: ${chromium:-not found}${chromium:+ ($("$chromium" --version 2>/dev/null | head -1))}"
[ "$mode" = frames ] || round warm-up >/dev/null || true
rm -f "$work"/names-* "$work"/renderer-*
: >"$work/rounds"
for i in $(seq "$runs"); do
  if line=$(round "$i"); then echo "$line" >>"$work/rounds"; fi
done
counted=$(wc -l <"$work/rounds")
[ "$counted" -gt 0 ] || { echo "measure_game.sh: no round completed" >&2; exit 1; }

# value PROGRAM FIELD: one number per round. FIELD is a value's position in
# the program's list (1 for the first) or a name of one.
value() {
  local field=$2 n=1 name
  for name in ms pss dirty ui ui_dirty web web_dirty network network_dirty other other_dirty; do
    [ "$name" = "$field" ] && field=$n
    n=$((n + 1))
  done
  awk -v p="$1" -v f="$field" '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] != p) continue;
    split(kv[2], v, ","); print v[f] } }' "$work/rounds"
}
med() { value "$1" "$2" | median; }
# ratio A B FIELD: the median of the per-round ratios A/B.
ratio() { paste -d' ' <(value "$1" "$3") <(value "$2" "$3") | awk '$1 > 0 && $2 > 0 { print $1 / $2 }' | median; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
ms() { awk -v v="$1" 'BEGIN { printf "%.0f ms", v }'; }
fps() { awk -v v="$1" 'BEGIN { if (v > 0) printf "%.1f/s", v; else print "failed" }'; }
# difference A B FIELD: the median of the per-round differences A - B.
difference() { paste -d' ' <(value "$1" "$3") <(value "$2" "$3") | awk '{ print $1 - $2 }' | median; }
result() { printf 'RESULT\t%s\t%s\t%s\t%.3f\t%s\n' "$@"; }

if [ "$mode" = frames ]; then
  echo "per round (program=frames per second of ${frame_steps[*]}):"
  sed 's/^/  /' "$work/rounds"
  for label in frames_game frames_sandboxed frames_chromium; do
    [ -s "$work/renderer-$label" ] && printf '  %-16s WebGL renderer: %s\n' "$label" "$(cat "$work/renderer-$label")"
  done
  # Without a GPU's render node WebKit draws with Mesa's llvmpipe and
  # Chromium's WebGL with SwiftShader: the figures say which held.
  drawing="software rendering"
  compgen -G '/dev/dri/renderD*' >/dev/null && drawing="GPU present"
  letters=(a b c d)
  for i in "${!frame_steps[@]}"; do
    step=${frame_steps[$i]}
    count=$(sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"${step#*-}")
    renderer=WebGL
    [ "${step%%-*}" = canvas ] && renderer=canvas
    figure="8${letters[$i]} frames/s, Phaser $phaser_version, $count sprites, $renderer renderer, $drawing"
    field=$((i + 1))
    result "$figure (peer: the minimal program sandboxed as ours)" \
      "$(fps "$(med frames_game "$field")")" "$(fps "$(med frames_sandboxed "$field")")" \
      "$(ratio frames_game frames_sandboxed "$field")" ">= 0.95"
    if [ -n "$chromium" ]; then
      result "$figure (peer: chromium --app; for information)" \
        "$(fps "$(med frames_game "$field")")" "$(fps "$(med frames_chromium "$field")")" \
        "$(ratio frames_game frames_chromium "$field")" "info"
    fi
  done
  exit 0
fi

echo "per round (program=ms,PSS kB,private dirty kB, then PSS and private dirty of the UI, web, network"
echo "and other processes; handover: ms from the click's report to the game page's load):"
sed 's/^/  /' "$work/rounds"
echo "processes counted (one round each; PSS summed over all of them):"
for label in pages news game minimal sandboxed chromium; do
  [ -s "$work/names-$label" ] && printf '  %-9s %s\n' "$label" "$(cat "$work/names-$label")"
done
for label in pages news game minimal; do
  for process in WebKitWebProcess WebKitNetworkProcess; do
    if ! grep -qs "$process" "$work/names-$label"; then
      echo "WARNING: no $process was counted for $label" >&2
    fi
  done
done
if [ -s "$work/names-chromium" ] && ! grep -q 'renderer' "$work/names-chromium"; then
  echo "WARNING: chromium's renderer was not counted" >&2
fi

printf 'launcher, both page areas loaded: exec -> both loads %s, PSS %s; minimal on news.html: load %s, PSS %s\n' \
  "$(ms "$(med pages ms)")" "$(mb "$(med pages pss)")" "$(ms "$(med news ms)")" "$(mb "$(med news pss)")"
printf 'game window: exec -> load %s, PSS %s; minimal: %s, %s' \
  "$(ms "$(med game ms)")" "$(mb "$(med game pss)")" "$(ms "$(med minimal ms)")" "$(mb "$(med minimal pss)")"
[ -n "$chromium" ] && printf '; chromium: %s, %s' "$(ms "$(med chromium ms)")" "$(mb "$(med chromium pss)")"
printf '\nhand-over (click -> game page load) %s; fresh exec -> game page load %s  (%d rounds counted)\n' \
  "$(ms "$(med handover ms)")" "$(ms "$(med game ms)")" "$counted"

# The game window beside the minimal program with the same sandbox, process
# by process: PSS (median, and the median of the per-round ratios) and
# private dirty memory (median, and the median of the per-round differences).
echo "game window vs the minimal program sandboxed as ours, per process:"
for part in ui web network other; do
  printf '  %-8s PSS %s vs %s (ratio %.3f); private dirty %s vs %s (%+.1f MB)\n' "$part" \
    "$(mb "$(med game "$part")")" "$(mb "$(med sandboxed "$part")")" "$(ratio game sandboxed "$part")" \
    "$(mb "$(med game "${part}_dirty")")" "$(mb "$(med sandboxed "${part}_dirty")")" \
    "$(awk -v k="$(difference game sandboxed "${part}_dirty")" 'BEGIN { print k / 1024 }')"
done
printf '  %-8s PSS %s vs %s (ratio %.3f); private dirty %s vs %s (%+.1f MB)\n' "tree" \
  "$(mb "$(med game pss)")" "$(mb "$(med sandboxed pss)")" "$(ratio game sandboxed pss)" \
  "$(mb "$(med game dirty)")" "$(mb "$(med sandboxed dirty)")" \
  "$(awk -v k="$(difference game sandboxed dirty)" 'BEGIN { print k / 1024 }')"

result "3 launcher PSS, both page areas loaded (peer: minimal WebKitGTK program on news.html)" \
  "$(mb "$(med pages pss)")" "$(mb "$(med news pss)")" "$(ratio pages news pss)" "<= 1.10"
result "4a game page: exec -> load (peer: minimal WebKitGTK program)" \
  "$(ms "$(med game ms)")" "$(ms "$(med minimal ms)")" "$(ratio game minimal ms)" "<= 1.05"
if [ -n "$chromium" ]; then
  result "4b game page: exec -> load (peer: chromium --app)" \
    "$(ms "$(med game ms)")" "$(ms "$(med chromium ms)")" "$(ratio game chromium ms)" "<= 0.80"
else
  printf 'RESULT\t%s\t%s\t%s\t%s\t%s\n' "4b game page: exec -> load (peer: chromium --app)" \
    "$(ms "$(med game ms)")" "not measured: no chromium" "-" "<= 0.80"
fi
result "4a' game page: exec -> load (peer: the minimal program with WebKit's sandbox, as ours; for information)" \
  "$(ms "$(med game ms)")" "$(ms "$(med sandboxed ms)")" "$(ratio game sandboxed ms)" "info"
result "4c game window PSS, whole tree (peer: minimal WebKitGTK program)" \
  "$(mb "$(med game pss)")" "$(mb "$(med minimal pss)")" "$(ratio game minimal pss)" "<= 1.05"
result "4c' game window PSS, whole tree (peer: the minimal program sandboxed as ours)" \
  "$(mb "$(med game pss)")" "$(mb "$(med sandboxed pss)")" "$(ratio game sandboxed pss)" "<= 1.05"
result "4c'' game window private dirty memory, whole tree (peer: the same)" \
  "$(mb "$(med game dirty)")" "$(mb "$(med sandboxed dirty)")" "$(ratio game sandboxed dirty)" "<= 1.05"
[ -n "$chromium" ] && result "4d game window PSS (peer: chromium --app; for information)" \
  "$(mb "$(med game pss)")" "$(mb "$(med chromium pss)")" "$(ratio game chromium pss)" "info"
result "5 hand-over: start link -> game page load (peer: fresh exec -> game page load)" \
  "$(ms "$(med handover ms)")" "$(ms "$(med game ms)")" "$(ratio handover game ms)" "<= 1.00"
