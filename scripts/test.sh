#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the
# sanitizer build of the core tests, a short run of each fuzz target, then the
# whole test suite (unit, integration and end-to-end under Xvfb), then the
# core cross-built for Windows and its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install_deps.sh"

if [ -x "$root/scripts/run_sanitized_tests.sh" ]; then
  "$root/scripts/run_sanitized_tests.sh"
fi
if [ -x "$root/scripts/run_fuzz.sh" ]; then
  "$root/scripts/run_fuzz.sh"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build" -j2
(cd "$build" && ctest --output-on-failure --timeout 600)

if [ "${WINDOWS_TESTS:-1}" != 0 ]; then
  "$root/scripts/run_windows_tests.sh"
fi
