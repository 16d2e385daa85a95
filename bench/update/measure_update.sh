#!/usr/bin/env bash
# Whole-run measurement of the self-update, in a Release build:
#   - download throughput of a 200 MB file over loopback, HttpDownloader beside
#     `curl -o` against the same server in the same run (median of 5 each,
#     alternating);
#   - the update worker's peak memory (maximum resident set, /usr/bin/time -v)
#     for a 2 MB and a 200 MB signed release.
#
#   bench/update/measure_update.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${UPDATE_BENCH_BUILD_DIR:-$root/build-update-bench}
runs=7

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF \
  -DLAUNCHER_GUI=OFF >/dev/null
ninja -C "$build" -j2 update_bench >/dev/null
bench="$build/bench/update/update_bench"

work=$(mktemp -d /tmp/update-bench-XXXXXX)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start_server() {  # SITE
  rm -f "$work/port"
  "$bench" serve "$1" "$work/port" &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  port=$(cat "$work/port")
}

stop_server() {
  kill "$server"; wait "$server" 2>/dev/null || true; server=""
}

echo "update measurement: $(nproc) cores, $(uname -r), curl $(curl --version | head -1 | cut -d' ' -f2)"

# Throughput: 200 MB over loopback into a file in the same folder.
"$bench" prepare "$work/r200" 200
size=$(stat -c %s "$work/r200/site/Launcher")
start_server "$work/r200/site"
url="http://127.0.0.1:$port/Launcher"
: >"$work/ours"; : >"$work/curl"; : >"$work/curlsync"
for _ in $(seq $runs); do
  "$bench" download "$url" "$work/r200/ours.bin" >>"$work/ours"
  rm -f "$work/r200/ours.bin"
  curl -s -o "$work/r200/curl.bin" -w '%{time_total}\n' "$url" >>"$work/curl"
  rm -f "$work/r200/curl.bin"
  # HttpDownloader puts the file on disk before it answers (fsync), so that a
  # crash never leaves a torn executable to be renamed into place; curl then
  # `sync FILE` is the like-for-like figure.
  t0=$(date +%s.%N)
  curl -s -o "$work/r200/curl.bin" "$url"
  sync "$work/r200/curl.bin"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/curlsync"
  rm -f "$work/r200/curl.bin"
done
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
echo "download of $mb MB over loopback into a file, median of $runs (all runs):"
for name in ours:HttpDownloader curl:"curl -o" curlsync:"curl -o, then sync FILE"; do
  file=${name%%:*}
  t=$(median <"$work/$file")
  printf "  %-24s %.3f s = %4.0f MB/s   (%s)\n" "${name#*:}" "$t" \
    "$(awk -v m="$mb" -v t="$t" 'BEGIN { print m / t }')" "$(tr '\n' ' ' <"$work/$file")"
done

# Peak memory of a whole worker run (check, download, signature, package,
# swap) for a small and a large release.
stop_server
"$bench" prepare "$work/r2" 2
for release in 2 200; do
  start_server "$work/r$release/site"
  for run in 1 2 3; do
    folder="$work/r$release/run$run"
    mkdir -p "$folder"
    cp "$work/r$release/installed/Launcher" "$folder/Launcher"
    # The driver reports its own peak (VmHWM); /usr/bin/time (Debian package
    # `time`) confirms it from outside when it is there.
    timer=()
    [ -x /usr/bin/time ] && timer=(/usr/bin/time -v)
    "${timer[@]}" "$bench" worker "$port" "$folder/Launcher" "$work/r$release/key.pub" \
      >"$work/worker.out" 2>"$work/worker.err" || { cat "$work/worker.err"; exit 1; }
    rss=$(awk -F': ' '/Maximum resident set size/ { print "; max RSS " $2 " kB" }' "$work/worker.err")
    echo "worker, ${release} MB release, run $run: $(cat "$work/worker.out")$rss"
  done
  stop_server
done
