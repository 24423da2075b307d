#!/usr/bin/env bash
# Records the play session of the shipped game that its replay test and golden pictures use, by playing it with
# xdotool under a private Xvfb: the title, a new game, the pause window (Tab to the music slider and one step
# down, Tab to the effects slider and one step down, Enter to play on),
# three balls lost (the mouse parks the paddle at the left after each launch, after the ball has scored), a high
# score named ZERBO in the name prompt, a restart, Escape answered "No" with the mouse, Escape answered "Yes" with
# the Y key, back at the title, quit.
# Run it again when the game changes what these keys do, then remake the goldens (docs/making-a-game.md says how).
#
#   tests/golden/record-glowbreak.sh [RECORDING]     # default: tests/golden/glowbreak.rec
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
recording=$(realpath -m "${1:-$root/tests/golden/glowbreak.rec}")
engine=${ZERBO_ENGINE:-$root/build/release/ovrel}
[[ -x "$engine" ]] || { echo "no engine at $engine: build it first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
engine_pid=""
cleanup() {
  [[ -n "$engine_pid" ]] && kill "$engine_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
# As the replays run: software GL, no sound device, an empty configuration directory (no high scores yet).
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=nosuchbackend XDG_CONFIG_HOME="$work/config"

log="$work/engine.log"
(cd "$root/game" && exec "$engine" --noreport --record="$recording") >"$log" 2>&1 &
engine_pid=$!

# Waits until the log holds the text count times (default once).
wait_for() {
  local count=${2:-1}
  for _ in $(seq 600); do
    (($(grep -c -F -- "$1" "$log" || true) >= count)) && return 0
    kill -0 "$engine_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "record-glowbreak: never saw \"$1\" ($count); the log is $log" >&2
  trap - EXIT
  exit 1
}
xdo() { xdotool search --sync --pid "$engine_pid" --name "Ovrel Tamsk" windowfocus --sync %1 "$@"; }
# The centre of a button of the last dialog the engine logged ("dialog: yesno open; Yes x y w h; No x y w h").
dialog_button() {
  grep -o "dialog: .*" "$log" | tail -n 1 | grep -o "; $1 [0-9]* [0-9]* [0-9]* [0-9]*" |
    awk '{print $3 + int($5 / 2), $4 + int($6 / 2)}'
}

# Pauses of a second or more where a golden picture is taken: the first frames are slow, and a loaded machine
# draws few frames a second.
wait_for "game: title"
sleep 3
xdo key Return
wait_for "game: new game"
sleep 1
xdo key Return
wait_for "game: paused"
sleep 1.5
xdo key Tab Left
wait_for "sound: music level 7/8"
sleep 0.5
xdo key Tab Left
wait_for "sound: effects level 7/8"
sleep 0.5
xdo key Return
wait_for "game: resumed"
sleep 0.5
for life in 1 2 3; do
  xdo key space
  wait_for "game: launch from x" "$life"
  wait_for "game: score" "$life"
  xdo mousemove --window %1 100 600
  wait_for "game: life lost" "$life"
  sleep 0.3
done
wait_for "game: high score, rank 1"
sleep 1
xdo type --delay 200 zerbo
xdo key Return
wait_for "saved for ZERBO"
sleep 1
xdo key Return
wait_for "game: restart"
sleep 0.5
xdo key space
wait_for "game: launch from x" 4
sleep 0.5
xdo key Escape
wait_for "game: asking to quit"
wait_for "dialog: yesno open"
sleep 1.5
read -r x y < <(dialog_button No)
xdo mousemove --window %1 "$x" "$y" click 1
wait_for "game: playing on"
sleep 0.5
xdo key Escape
wait_for "game: asking to quit" 2
wait_for "dialog: yesno open" 2
sleep 0.5
xdo key y
wait_for "game: title" 2
sleep 0.5
xdo key Escape || true
wait "$engine_pid" || { echo "record-glowbreak: the engine failed; the log is $log" >&2; exit 1; }
engine_pid=""
grep -F "] game: " "$log" | sed 's/^\[[^]]*\] //'
echo "recorded $recording"
rm -rf "$work"
