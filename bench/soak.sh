#!/usr/bin/env bash
# Soak run: the game executable on a fixture stage (bench/soak/data/stage.lua: text frames, a loaded texture,
# script textures and display lists, a shader drawing into a framebuffer, sounds) under a private Xvfb, driven
# with keys, mouse clicks and F12 reloads through xdotool. After every reload it samples the resident memory
# and the stage's GetStats() line. It reports the growth from the end of the warm-up to the end (medians of
# twenty reloads each) and exits non-zero when the resident memory grew by more than the limit, when any object
# count differs from the one at the end of the warm-up, or when the keys and clicks did not reach the stage.
#
# Usage: bench/soak.sh [minutes] [reloads]
#   minutes  the least time to run; reloads are spread over it and the game plays in between (default 0)
#   reloads  how many F12 reloads (default 300)
# Environment: SOAK_ENGINE (default build/release/ovrel), SOAK_WARMUP reloads and SOAK_WARMUP_SECONDS of run
#   time before the baseline (defaults 150 and 70: the engine's bounded buffers, the 10,000-line log history and
#   the last 60 seconds of the replay recording, fill over the first 125 reloads of this stage and the first
#   minute, and are not growth),
#   SOAK_RSS_LIMIT_KB allowed growth of the resident memory (default 2048), SOAK_LOG keeps the engine's log there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
minutes=${1:-0}
reloads=${2:-300}
warmup=${SOAK_WARMUP:-150}
warmup_seconds=${SOAK_WARMUP_SECONDS:-70}
rss_limit_kb=${SOAK_RSS_LIMIT_KB:-2048}
engine=$(realpath "${SOAK_ENGINE:-build/release/ovrel}")
[[ -x "$engine" ]] || { echo "soak: no $engine; build the ovrel target first" >&2; exit 2; }
((warmup >= 20 && reloads >= warmup + 20)) ||
  { echo "soak: needs a warm-up of 20 reloads or more and 20 reloads after it ($warmup, $reloads)" >&2; exit 2; }
for tool in Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid="" engine_pid=""
cleanup() {
  [[ -n "$engine_pid" ]] && kill "$engine_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n "${SOAK_LOG:-}" && -f "$work/engine.log" ]] && cp "$work/engine.log" "$SOAK_LOG"
  rm -rf "$work"
}
trap cleanup EXIT

# The runtime folder: the shipped script layer and font, the fixture stage, a picture and a tone.
game="$work/game"
mkdir -p "$game/data" "$game/zerbo"
cp game/zerbo/wrap.lua "$game/zerbo/"
cp game/pallit.ttf "$game/"
cp bench/soak/data/stage.lua "$game/data/"
cp tests/data/pngsuite/basn6a08.png "$game/data/pic.png"
sox -n -r 22050 -c 1 "$game/data/tone.wav" synth 0.3 sine 440 vol 0.3
# OpenAL Soft mixes for a device that discards the sound.
printf '[general]\ndrivers=null\n' >"$work/alsoft.conf"
export ALSOFT_CONF="$work/alsoft.conf" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "soak: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat "$work/display")"

log="$work/engine.log"
(cd "$game" && exec "$engine" --noreport) >"$log" 2>&1 &
engine_pid=$!

# The last "soak: loaded N" line, or nothing.
last_loaded() { grep -o 'soak: loaded .*' "$log" | tail -n 1 || true; }
loaded_count() { last_loaded | awk '{print $3}'; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$engine_pid/status"; }
alive() { kill -0 "$engine_pid" 2>/dev/null; }
fail() {
  echo "soak: $*" >&2
  echo "soak: last lines of the engine's log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}

# Waits until the stage reports load number $1; F12 is sent again every 5 seconds in case a press was lost
# (the engine drops the input of the frame that sees a focus change).
wait_loaded() {
  local want=$1 resend=$2 deadline=$((SECONDS + 60)) next=$((SECONDS + 5))
  while :; do
    local n
    n=$(loaded_count)
    [[ -n "$n" ]] && ((n >= want)) && return 0
    alive || fail "the engine exited while waiting for load $want"
    ((SECONDS < deadline)) || fail "no load $want within 60 s"
    if [[ -n "$resend" ]] && ((SECONDS >= next)); then
      xdotool key F12
      next=$((SECONDS + 5))
    fi
    sleep 0.02
  done
}

wait_loaded 1 ""
window=$(xdotool search --sync --pid "$engine_pid" --name "Ovrel Tamsk" | head -n 1)
xdotool windowfocus --sync "$window"

start=$SECONDS
baseline_stats=""
# Resident memory after each reload. The GL driver allocates and frees tens of MB while a frame draws text, and
# how much of that the heap keeps after a reload varies: single samples spread over some 20 MB with no trend.
# The comparison uses the median of the twenty samples up to the end of the warm-up and of the last twenty.
declare -a samples=()
for ((i = 1; i <= reloads; i++)); do
  # Spread the reloads over the requested time; the game keeps playing (and being played) in between.
  if ((minutes > 0)); then
    due=$((start + minutes * 60 * (i - 1) / reloads))
    while ((SECONDS < due)); do
      xdotool key a s d mousemove --window "$window" $((RANDOM % 1000 + 10)) $((RANDOM % 700 + 10)) click 1
      sleep 0.5
      alive || fail "the engine exited while playing"
    done
  fi
  xdotool key a s d mousemove --window "$window" $((RANDOM % 1000 + 10)) $((RANDOM % 700 + 10)) click 1 key F12
  wait_loaded $((i + 1)) yes
  rss=$(rss_kb)
  stats=$(last_loaded | cut -d' ' -f4-)
  samples+=("$rss")
  if [[ -z "$baseline_stats" ]] && ((i >= warmup && SECONDS - start >= warmup_seconds)); then
    warmup=$i
    baseline_stats=$stats
    echo "soak: warm-up done after $i reloads: resident ${rss} kB; $stats"
  elif ((i % 100 == 0)); then
    echo "soak: $i reloads, $((SECONDS - start)) s: resident ${rss} kB"
  fi
done
final_stats=$(last_loaded | cut -d' ' -f4-)
[[ -n "$baseline_stats" ]] && ((reloads - warmup >= 20)) ||
  fail "the warm-up ($warmup reloads, ${warmup_seconds} s) left fewer than 20 reloads to compare; give more reloads or minutes"
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
baseline_rss=$(median "${samples[@]:warmup-20:20}")
final_rss=$(median "${samples[@]: -20}")

xdotool key Escape
for _ in $(seq 600); do alive || break; sleep 0.05; done
alive && fail "the engine did not exit after Escape"
wait "$engine_pid" && code=0 || code=$?
engine_pid=""
((code == 0)) || fail "the engine exited with $code"
grep -q 'soak: exit' "$log" || fail "the stage did not see Escape"

# Object counts must match; per-frame work, playing channels and Lua's own heap may differ from run to run.
varying=' keys clicks drawcalls glcalls channelsplaying luamemory '
counts() { tr ' ' '\n' <<<"$1" | while IFS='=' read -r k v; do [[ "$varying" == *" $k "* ]] || echo "$k=$v"; done; }
growth=$((final_rss - baseline_rss))
echo "soak: $reloads reloads in $((SECONDS - start)) s"
# One awk reads the whole list: a head that stopped reading early would end the script through pipefail.
read -r lowest highest < <(printf '%s\n' "${samples[@]}" | awk 'NR == 1 || $1 < lo {lo = $1} $1 > hi {hi = $1} END {print lo, hi}')
echo "soak: resident (median of twenty reloads) after warm-up ${baseline_rss} kB, at the end ${final_rss} kB," \
  "growth ${growth} kB (limit ${rss_limit_kb} kB); single samples from ${lowest} to ${highest} kB"
echo "soak: stats after warm-up: $baseline_stats"
echo "soak: stats at the end:    $final_stats"
status=0
# The keys and clicks reached the stage (the counts cross the reloads in its saved state).
keys=$(tr ' ' '\n' <<<"$final_stats" | sed -n 's/^keys=//p')
clicks=$(tr ' ' '\n' <<<"$final_stats" | sed -n 's/^clicks=//p')
if ((${keys:-0} < reloads || ${clicks:-0} < reloads / 2)); then
  echo "soak: FAILED: the stage saw ${keys:-0} keys and ${clicks:-0} clicks in $reloads reloads" >&2
  status=1
fi
if [[ "$(counts "$baseline_stats")" != "$(counts "$final_stats")" ]]; then
  echo "soak: FAILED: object counts changed:" >&2
  diff <(counts "$baseline_stats") <(counts "$final_stats") >&2 || true
  status=1
fi
if ((growth > rss_limit_kb)); then
  echo "soak: FAILED: resident memory grew by ${growth} kB" >&2
  status=1
fi
((status == 0)) && echo "soak: passed"
exit $status
