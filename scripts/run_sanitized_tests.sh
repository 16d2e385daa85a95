#!/usr/bin/env bash
# Builds the core (package, update, tools) and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs the tests. Any report fails the
# test that triggered it.
#
#   scripts/run_sanitized_tests.sh [ctest arguments...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLAUNCHER_SANITIZE=ON -DLAUNCHER_GUI=OFF -DLAUNCHER_BENCH=OFF >/dev/null
ninja -C "$build" -j2

# OpenSSL keeps the error state of the thread that first initialises it (the
# update worker, through libcurl) in thread-local storage. The worker is never
# joined, and when the process ends while it is winding down LeakSanitizer can
# no longer see that block. The fast unwinder stops inside libcrypto (built
# without frame pointers), so the exemption names the library: nothing of ours
# allocates through it.
#
# fontconfig keeps its configuration and font caches for the life of the
# process and never frees them; launcher-pack's template and preview text
# goes through it (pango), so its caches are exempt by library as well.
suppressions=$build/lsan.supp
cat >"$suppressions" <<'SUPP'
leak:libcrypto.so
leak:libfontconfig.so
SUPP
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions:print_suppressions=0}

# Child processes the tests start (launcher-pack, the tiny executable) are
# sanitized as well and inherit these.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 "$@"
