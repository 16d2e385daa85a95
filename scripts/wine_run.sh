#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest (the cross build's emulator).
# scripts/run_windows_tests.sh sets WINEPREFIX and keeps one wineserver
# running for the whole run; without it, a prefix in ~/.wine is used.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
# Wine offers to install its .NET and HTML engines when a program asks for
# them; nothing here needs them, and nothing may wait for an answer.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
