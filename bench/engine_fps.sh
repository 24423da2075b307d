#!/usr/bin/env bash
# Frames per second of the engine loop with empty script functions and vertical sync off (engine_fps_bench),
# under a private Xvfb when no display is set. Build first: ninja -C build/release engine_fps_bench
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release/bench/engine_fps_bench}
[[ -x "$bench" ]] || { echo "no $bench: build the engine_fps_bench target first" >&2; exit 1; }

trap 'zerbo_stop_xvfb 2>/dev/null || true' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  # shellcheck source=../tests/support/xvfb.sh
  source tests/support/xvfb.sh
  zerbo_start_xvfb
fi
# The engine logs every line to stderr; only the benchmark table goes to stdout.
"$bench" 2>/dev/null
