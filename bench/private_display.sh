# Sourced by the whole-run measurements: points DISPLAY at BENCH_DISPLAY when
# it is set, else at a new private X server (Xvfb 1920x1080, 24 bits, no
# window manager) whose pid joins the caller's `pids`, ended with them.
# Needs the caller's `work` folder.
use_private_display() {  # SCRIPT_NAME
  if [ -n "${BENCH_DISPLAY:-}" ]; then
    export DISPLAY=$BENCH_DISPLAY
    return
  fi
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "$1: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
}
