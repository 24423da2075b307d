#!/usr/bin/env bash
# Sourced by every script that runs programs on a private X server (scripts/, bench/, tests/golden/).
#
#   zerbo_start_xvfb [--reset] [--screen=WxHxD]   starts Xvfb on a free display and exports DISPLAY, software GL
#                                                 (LIBGL_ALWAYS_SOFTWARE=1) and SDL's dummy audio driver; sets
#                                                 ZERBO_XVFB_PID. Returns 1 with a message when it does not start.
#   zerbo_stop_xvfb                               stops it (for the caller's EXIT trap; harmless when not started)
#
# The server runs with -noreset unless --reset is given: without it the server resets whenever its last client
# leaves and refuses a client that connects meanwhile, and tests come and go as clients all the time.
ZERBO_XVFB_PID=""

zerbo_start_xvfb() {
  local screen=1280x1024x24 reset=(-noreset) arg
  for arg in "$@"; do
    case "$arg" in
      --reset) reset=() ;;
      --screen=*) screen=${arg#--screen=} ;;
      *) echo "zerbo_start_xvfb: unknown option $arg" >&2; return 2 ;;
    esac
  done
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2; return 1; }
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${reset[@]}" 3>"$display_file" >/dev/null 2>&1 &
  ZERBO_XVFB_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s "$display_file" ]] && break
    kill -0 "$ZERBO_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -s "$display_file" ]]; then
    rm -f "$display_file"
    zerbo_stop_xvfb
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$display_file")"
  rm -f "$display_file"
  export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
}

zerbo_stop_xvfb() {
  if [[ -n "$ZERBO_XVFB_PID" ]]; then
    kill "$ZERBO_XVFB_PID" 2>/dev/null || true
    wait "$ZERBO_XVFB_PID" 2>/dev/null || true
  fi
  ZERBO_XVFB_PID=""
}
