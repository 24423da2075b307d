#!/usr/bin/env bash
# Starts the game N times (default 50), each time on a newly started Xvfb while another X client looks for its
# window with one short connection after another (as the end-to-end tests' xdotool calls do). A start counts
# when the window shows on that display and the game exits 0; the script reports every start that did not and
# exits 1 if there was one. It also counts the starts whose first connection was refused: an X server with no
# clients left resets, and a client that connects during the reset is turned away, so the engine tries once
# more. Usage: scripts/fresh-display-starts.sh [N]
#   ENGINE=path/to/ovrel tries another build; XVFB_ARGS="-noreset" starts the servers as scripts/test.sh does
#   (tests/support/xvfb.sh starts them).
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
engine=$(realpath "${ENGINE:-build/release/ovrel}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../tests/support/xvfb.sh
source tests/support/xvfb.sh
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

game="$work/game"
mkdir -p "$game/data" "$game/zerbo"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$game/pallit.ttf"
cat >"$game/zerbo/wrap.lua" <<'LUA'
function generic_wrap(f, ...) return f(...) end
function wrap_init() end
function render() return false end
function gcstep() end
function UI_Key() end
function fuckshit() return nil end
function de_fuckshit() end
LUA
cat >"$game/data/stage.lua" <<'LUA'
-- Runs until the searching client has seen the window (it leaves the file "seen"), at most 40 seconds.
local started = os.time()
function UI_Loop()
  local seen = io.open("seen")
  if seen then seen:close() TriggerExit() end
  if os.time() - started > 40 then print("the window was never seen") TriggerExit() end
end
LUA

failures=0
retried=0
for i in $(seq "$runs"); do
  reset=(--reset)
  [[ "${XVFB_ARGS:-}" == *-noreset* ]] && reset=()
  if ! zerbo_start_xvfb "${reset[@]}"; then
    echo "start $i: Xvfb did not start"; failures=$((failures + 1)); continue
  fi

  # The searching client is there before the engine connects, as in a test, and polls with a new connection
  # each time (as a test's repeated xdotool calls do), so the server keeps seeing its last client go.
  rm -f "$game/seen"
  (timeout 45 bash -c 'until xdotool search --onlyvisible --name "Ovrel Tamsk" >/dev/null 2>&1; do :; done' &&
    touch "$game/seen") &
  searcher=$!
  (cd "$game" && timeout 60 "$engine" --noreport >"$work/log" 2>&1)
  status=$?
  wait "$searcher"
  found=$?
  grep -q "trying once more" "$work/log" && retried=$((retried + 1))
  if [[ $status -ne 0 || $found -ne 0 || ! -e "$game/seen" ]]; then
    failures=$((failures + 1))
    echo "start $i on $DISPLAY: exit $status, window found: $([[ $found -eq 0 ]] && echo yes || echo no)"
    grep -E "cannot|Error at|SDL" "$work/log" | head -5
  fi
  if [[ -n "${NO_WAIT:-}" ]]; then
    kill "$ZERBO_XVFB_PID" 2>/dev/null
  else
    zerbo_stop_xvfb
  fi
done
echo "starts whose first connection was refused (and tried once more): $retried"
echo "$((runs - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
