#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it with game/ as its working directory.
# Extra arguments go to the executable (flags such as --addr2line first, then the scripts' own arguments).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release ovrel

headless=false
for arg in "$@"; do
  if [[ "$arg" == "--headless" ]]; then headless=true; fi
done
if [[ $headless == false && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display is available (DISPLAY is not set), so the game window cannot open." >&2
  echo "To run it headless, start it under Xvfb:  xvfb-run -a scripts/run.sh" >&2
  echo "or draw off screen with no X server:      scripts/run.sh --headless" >&2
  echo "To run every test headless:               scripts/test.sh" >&2
  exit 1
fi

cd game
exec ../build/release/ovrel "$@"
