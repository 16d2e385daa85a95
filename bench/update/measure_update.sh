#!/usr/bin/env bash
# Whole-run measurement of the self-update, in a Release build:
#   - download of a 200 MB file over loopback: HttpDownloader as the update
#     worker uses it (into a new file, fsync, rename into place) beside plain
#     `curl -o` (no fsync) from the same server, alternating for RUNS rounds.
#     The figure is the median of the rounds' ratios curl time / our time,
#     that is our throughput relative to curl's; pairing the rounds keeps
#     the noise of a shared machine out of the ratio.
#   - the update worker's peak memory (maximum resident set) for a 2 MB and a
#     200 MB signed release.
# The last lines are one per figure, tab-separated, for machines:
#   RESULT <figure> <ours> <peer> <ratio> <goal>
#
#   bench/update/measure_update.sh [RUNS]     (RUNS from the environment
#                                              otherwise; 9 when neither)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${UPDATE_BENCH_BUILD_DIR:-$root/build-update-bench}
runs=${1:-${RUNS:-9}}
case $runs in '' | *[!0-9]* | 0) echo "measure_update.sh: RUNS must be a positive number" >&2; exit 2 ;; esac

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

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
results=()
result() {  # FIGURE OURS PEER RATIO GOAL
  results+=("$(printf 'RESULT\t%s\t%s\t%s\t%s\t%s' "$@")")
}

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

echo "update measurement: $(nproc) cores, $(uname -r), curl $(curl --version | head -1 | cut -d' ' -f2), $runs rounds"

# Throughput: 200 MB over loopback into a file in the same folder.
"$bench" prepare "$work/r200" 200
size=$(stat -c %s "$work/r200/site/Launcher")
start_server "$work/r200/site"
url="http://127.0.0.1:$port/Launcher"
ours() {
  "$bench" download "$url" "$work/r200/ours.bin" >>"$work/ours"
  cmp -s "$work/r200/ours.bin" "$work/r200/site/Launcher" ||
    { echo "measure_update.sh: the download differs from the served file" >&2; exit 1; }
  rm -f "$work/r200/ours.bin"
}
plain_curl() {
  curl -sS -o "$work/r200/curl.bin" -w '%{time_total}\n' "$url" >>"$work/curl"
  # Removed at once, its pages go without ever being written: curl's figure
  # is the network and the page cache alone.
  rm -f "$work/r200/curl.bin"
}
: >"$work/ours"; : >"$work/curl"; : >"$work/curlsync"
for round in $(seq "$runs"); do
  # Each goes first in every other round, so that neither always inherits
  # the other's write-back.
  if [ $((round % 2)) -eq 1 ]; then ours; plain_curl; else plain_curl; ours; fi
  # For reference only: curl, then `sync FILE`, is what durability costs
  # without writing back during the transfer.
  t0=$(date +%s.%N)
  curl -sS -o "$work/r200/curl.bin" "$url"
  sync "$work/r200/curl.bin"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/curlsync"
  rm -f "$work/r200/curl.bin"
done
paste "$work/curl" "$work/ours" | awk '{ printf "%.4f\n", $1 / $2 }' >"$work/ratio"
mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
echo "download of $mb MB over loopback into a file, median of $runs (all runs, in order):"
for name in ours:"HttpDownloader + fsync + rename" curl:"curl -o" curlsync:"curl -o, then sync FILE"; do
  file=${name%%:*}
  t=$(median <"$work/$file")
  printf "  %-32s %.3f s = %4.0f MB/s   (%s)\n" "${name#*:}" "$t" \
    "$(awk -v m="$mb" -v t="$t" 'BEGIN { print m / t }')" "$(tr '\n' ' ' <"$work/$file")"
done
ours_s=$(median <"$work/ours")
curl_s=$(median <"$work/curl")
paired=$(median <"$work/ratio")
printf "  our throughput relative to curl -o: median %.2f of the rounds' ratios (%s)\n" \
  "$paired" "$(tr '\n' ' ' <"$work/ratio")"
result "download 200 MB + fsync + rename vs curl -o (s)" "$(printf %.3f "$ours_s")" \
  "$(printf %.3f "$curl_s")" "$(printf %.2f "$paired")" ">=0.90"

# Peak memory of a whole worker run (check, download, signature, package,
# swap) for a small and a large release.
stop_server
"$bench" prepare "$work/r2" 2
for release in 2 200; do
  start_server "$work/r$release/site"
  : >"$work/peak$release"; : >"$work/anon$release"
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
    sed -n 's/.*peak memory \([0-9]*\) kB.*/\1/p' "$work/worker.out" >>"$work/peak$release"
    sed -n 's/.*anonymous \([0-9]*\) kB.*/\1/p' "$work/worker.out" >>"$work/anon$release"
  done
  stop_server
done
in_mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
big=$(median <"$work/peak200"); small=$(median <"$work/peak2")
echo "worker peak RSS, median of 3: $(in_mb "$small") MB for 2 MB, $(in_mb "$big") MB for 200 MB"
result "update worker peak RSS 200 MB vs 2 MB release (MB)" "$(in_mb "$big")" "$(in_mb "$small")" \
  "$(ratio "$big" "$small")" "flat"
# The resident set counts the pages of the download that the signature check
# maps; the process's own memory is apart from them. Sampled, so the short
# run of a small release may show less than it had.
echo "worker peak anonymous memory (sampled every ms), median of 3:" \
  "$(in_mb "$(median <"$work/anon2")") MB for 2 MB, $(in_mb "$(median <"$work/anon200")") MB for 200 MB"

printf '%s\n' "${results[@]}"
