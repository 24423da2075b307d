#!/usr/bin/env bash
# Frames per second of the engine loop with empty script functions and vertical sync off (engine_fps_bench),
# under a private Xvfb when no display is set. Build first: ninja -C build/release engine_fps_bench
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release/bench/engine_fps_bench}
[[ -x "$bench" ]] || { echo "no $bench: build the engine_fps_bench target first" >&2; exit 1; }

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$display_file")"
  rm -f "$display_file"
fi
# The engine logs every line to stderr; only the benchmark table goes to stdout.
"$bench" 2>/dev/null
