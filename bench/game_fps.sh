#!/usr/bin/env bash
# Frames per second of the shipped game (game_fps_bench): the title screen and play, with the shader glow and
# without, 1024 x 768, vertical sync off, with the performance bar's figures (milliseconds per frame of each
# scope). Under a private Xvfb when no display is set; an empty configuration directory and no sound device, so
# runs compare. Build first: ninja -C build/release game_fps_bench
# GAME_DIR runs another copy of the game folder (game/ by default), for example with other settings.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release/bench/game_fps_bench}
[[ -x "$bench" ]] || { echo "no $bench: build the game_fps_bench target first" >&2; exit 1; }

config=$(mktemp -d)
cleanup() {
  zerbo_stop_xvfb 2>/dev/null || true
  rm -rf "$config"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  # shellcheck source=../tests/support/xvfb.sh
  source tests/support/xvfb.sh
  zerbo_start_xvfb
fi
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=nosuchbackend XDG_CONFIG_HOME="$config"
export ZERBO_GAME_DIR="${GAME_DIR:-$PWD/game}"
# The engine logs every line to stderr; only the benchmark table goes to stdout.
"$bench" 2>/dev/null
