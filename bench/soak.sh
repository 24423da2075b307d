#!/usr/bin/env bash
# Soak run: the game executable on a fixture stage (bench/soak/data/stage.lua: text frames, a loaded texture,
# script textures and display lists, a shader drawing into a framebuffer, sounds) under a private Xvfb, driven
# with keys, mouse clicks and F12 reloads through xdotool. After every reload it samples the resident memory
# and the stage's GetStats() line (the script heap, luamemory, after a full collection). It reports the growth
# from the end of the warm-up to the end (medians of twenty reloads each) and exits non-zero when the resident
# memory or the script heap grew by what a leak of SOAK_LEAK_KB per reload would leave over the compared reloads,
# when any object count differs from the one at the end of the warm-up, or when a key or click did not reach the
# stage.
#
# Usage: bench/soak.sh [minutes] [reloads]
#   minutes  the least time to run; reloads are spread over it and the game plays in between (default 0)
#   reloads  how many F12 reloads (default 300)
# Environment: SOAK_ENGINE (default build/release/ovrel), SOAK_WARMUP reloads and SOAK_WARMUP_SECONDS of run
#   time before the baseline (defaults 150 and 70: the engine's bounded buffers, the 10,000-line log history and
#   the last 60 seconds of the replay recording, fill over the first 125 reloads of this stage and the first
#   minute, and are not growth),
#   SOAK_LEAK_KB the per-reload leak that must fail (default 2): over N compared reloads the heap in use and the
#   script heap may each grow by half of what it would leave, SOAK_LEAK_KB * N / 2 kB, the resident memory by
#   all of it but at least SOAK_RSS_FLOOR_KB (default 1024),
#   SOAK_SELF_TEST_LEAK_KB makes the stage itself keep that many kB more in its saved state at every reload (to
#   see the check fail), SOAK_LOG keeps the engine's log there, SOAK_SAMPLES writes every sample there (reload,
#   resident kB, script heap kB).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
minutes=${1:-0}
reloads=${2:-300}
warmup=${SOAK_WARMUP:-150}
warmup_seconds=${SOAK_WARMUP_SECONDS:-70}
leak_kb=${SOAK_LEAK_KB:-2}
engine=$(realpath "${SOAK_ENGINE:-build/release/ovrel}")
[[ -x "$engine" ]] || { echo "soak: no $engine; build the ovrel target first" >&2; exit 2; }
((warmup >= 20 && reloads >= warmup + 20)) ||
  { echo "soak: needs a warm-up of 20 reloads or more and 20 reloads after it ($warmup, $reloads)" >&2; exit 2; }
for tool in xdotool sox; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
engine_pid=""
cleanup() {
  # The engine first, while its display is still there to close on; killed if it does not end in time.
  if [[ -n "$engine_pid" ]] && kill "$engine_pid" 2>/dev/null; then
    for _ in $(seq 100); do kill -0 "$engine_pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$engine_pid" 2>/dev/null
  fi
  zerbo_stop_xvfb
  [[ -n "${SOAK_LOG:-}" && -f "$work/engine.log" ]] && cp "$work/engine.log" "$SOAK_LOG"
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../tests/support/xvfb.sh
source tests/support/xvfb.sh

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
export ALSOFT_CONF="$work/alsoft.conf"

zerbo_start_xvfb || exit 2
export SOAK_SELF_TEST_LEAK_KB=${SOAK_SELF_TEST_LEAK_KB:-0}

log="$work/engine.log"
(cd "$game" && exec "$engine" --noreport ${SOAK_ENGINE_FLAGS:-}) >"$log" 2>&1 &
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

# Waits until the stage reports load number $1: each F12 is sent once, after the engine has logged that its
# window has the focus (the frame that sees a focus change drops its input), so a reload that does not come is
# a failure.
wait_loaded() {
  local want=$1 deadline=$((SECONDS + 60))
  while :; do
    local n
    n=$(loaded_count)
    [[ -n "$n" ]] && ((n >= want)) && return 0
    alive || fail "the engine exited while waiting for load $want"
    ((SECONDS < deadline)) || fail "no load $want within 60 s"
    sleep 0.02
  done
}

wait_loaded 1
window=$(xdotool search --sync --pid "$engine_pid" --name "Ovrel Tamsk" | head -n 1)
# Input goes once the engine has logged that its window has the focus (it may have it already, given by the X
# server to the window under the pointer); only taking the focus is tried again.
in_focus() { [[ "$(grep -o 'window: focus changed, [a-z ]*' "$log" | tail -n 1)" == *", in focus" ]]; }
for _ in 1 2 3; do
  in_focus && break
  xdotool windowfocus --sync "$window"
  for _ in $(seq 250); do in_focus && break; sleep 0.02; done
done
in_focus || fail "the engine's window did not get the focus"

start=$SECONDS
sent=0  # rounds of three keys and a click
baseline_stats=""
# After each reload: the resident memory, the heap in use and the script heap (the stage's GetStats()). The
# resident memory spreads over some MB from sample to sample (the GL driver allocates and frees tens of MB
# while a frame draws text, and how much the allocator keeps varies); the heap in use, sampled at the same
# point of each load, spreads far less. Each is compared as the median of the twenty samples up to the end of
# the warm-up against the median of the last twenty.
declare -a samples=() heap_samples=() lua_samples=()
stat_of() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }
# The engine keeps its last 10,000 log lines: the warm-up lasts until more than that are written.
logged() { grep -c '^\[' "$log" || true; }
for ((i = 1; i <= reloads; i++)); do
  # Spread the reloads over the requested time; the game keeps playing (and being played) in between.
  if ((minutes > 0)); then
    due=$((start + minutes * 60 * (i - 1) / reloads))
    while ((SECONDS < due)); do
      xdotool key a s d mousemove --window "$window" $((RANDOM % 1000 + 10)) $((RANDOM % 700 + 10)) click 1
      sent=$((sent + 1))
      sleep 0.5
      alive || fail "the engine exited while playing"
    done
  fi
  xdotool key a s d mousemove --window "$window" $((RANDOM % 1000 + 10)) $((RANDOM % 700 + 10)) click 1 key F12
  sent=$((sent + 1))
  wait_loaded $((i + 1))
  rss=$(rss_kb)
  stats=$(last_loaded | cut -d' ' -f4-)
  samples+=("$rss")
  heap_samples+=("$(stat_of "$stats" heapmemory)")
  lua_samples+=("$(stat_of "$stats" luamemory)")
  [[ -n "${SOAK_SAMPLES:-}" ]] && echo "$i $rss ${heap_samples[-1]} ${lua_samples[-1]}" >>"$SOAK_SAMPLES"
  if [[ -z "$baseline_stats" ]] && ((i >= warmup && SECONDS - start >= warmup_seconds)) &&
    (($(logged) > 11000)); then
    warmup=$i
    baseline_stats=$stats
    echo "soak: warm-up done after $i reloads and $((SECONDS - start)) s: resident ${rss} kB; $stats"
  elif ((i % 100 == 0)); then
    echo "soak: $i reloads, $((SECONDS - start)) s: resident ${rss} kB, heap ${heap_samples[-1]} kB"
  fi
done
final_stats=$(last_loaded | cut -d' ' -f4-)
[[ -n "$baseline_stats" ]] && ((reloads - warmup >= 20)) ||
  fail "the warm-up ($warmup reloads, ${warmup_seconds} s, the log history full) left fewer than 20 reloads to" \
    "compare; give more reloads or minutes"
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Kilobytes from the median of the twenty samples to the end of the warm-up to that of the last twenty.
median_growth() {
  local -n values=$1
  awk -v a="$(median "${values[@]:warmup-20:20}")" -v b="$(median "${values[@]: -20}")" \
    'BEGIN {printf "%d %d %d\n", a, b, b - a}'
}

# The engine may close its window before xdotool sends the key's release: then xdotool fails, and the engine's
# exit below is what counts.
xdotool key Escape || true
for _ in $(seq 600); do alive || break; sleep 0.05; done
alive && fail "the engine did not exit after Escape"
wait "$engine_pid" && code=0 || code=$?
engine_pid=""
((code == 0)) || fail "the engine exited with $code"
grep -q 'soak: exit' "$log" || fail "the stage did not see Escape"

# Object counts must match; per-frame work, playing channels and the memory figures (compared below) may differ
# from run to run.
varying=' keys clicks drawcalls glcalls channelsplaying luamemory heapmemory '
counts() { tr ' ' '\n' <<<"$1" | while IFS='=' read -r k v; do [[ "$varying" == *" $k "* ]] || echo "$k=$v"; done; }
# The reloads between the two medians, and what a leak of leak_kb per reload would leave over them: the heap and
# the script heap fail at half of it, the resident memory (which spreads more, and holds what the allocator
# keeps) at all of it, but at no less than a floor: it also holds heap pages the allocator keeps partly used,
# and with this stage's widgets made and dropped every frame those settle only after some 500 reloads (about
# 0.5 MB more by then, flat after). The heap in use is the exact check of a leak.
compared=$((reloads - warmup))
limit_kb=$((leak_kb * compared / 2))
rss_limit_kb=$((2 * limit_kb))
rss_floor_kb=${SOAK_RSS_FLOOR_KB:-1024}
((rss_limit_kb < rss_floor_kb)) && rss_limit_kb=$rss_floor_kb
read -r baseline_rss final_rss growth < <(median_growth samples)
read -r baseline_heap final_heap heap_growth < <(median_growth heap_samples)
read -r baseline_lua final_lua lua_growth < <(median_growth lua_samples)
echo "soak: $reloads reloads in $((SECONDS - start)) s; $compared compared after the warm-up, over which a leak of" \
  "${leak_kb} kB a reload would leave $((2 * limit_kb)) kB"
# One awk reads the whole list: a head that stopped reading early would end the script through pipefail.
read -r lowest highest < <(printf '%s\n' "${samples[@]}" | awk 'NR == 1 || $1 < lo {lo = $1} $1 > hi {hi = $1} END {print lo, hi}')
echo "soak: heap in use (median of twenty reloads) after warm-up ${baseline_heap} kB, at the end ${final_heap} kB," \
  "growth ${heap_growth} kB (limit ${limit_kb} kB)"
echo "soak: script heap after warm-up ${baseline_lua} kB, at the end ${final_lua} kB, growth ${lua_growth} kB" \
  "(limit ${limit_kb} kB)"
echo "soak: resident after warm-up ${baseline_rss} kB, at the end ${final_rss} kB, growth ${growth} kB (limit" \
  "${rss_limit_kb} kB); single samples from ${lowest} to ${highest} kB"
echo "soak: stats after warm-up: $baseline_stats"
echo "soak: stats at the end:    $final_stats"
status=0
# Every key and click sent reached the stage, each sent once (the counts cross the reloads in its saved state).
keys=$(tr ' ' '\n' <<<"$final_stats" | sed -n 's/^keys=//p')
clicks=$(tr ' ' '\n' <<<"$final_stats" | sed -n 's/^clicks=//p')
if ((${keys:-0} != 3 * sent || ${clicks:-0} != sent)); then
  echo "soak: FAILED: the stage saw ${keys:-0} keys and ${clicks:-0} clicks of the $((3 * sent)) and $sent sent" >&2
  status=1
fi
if [[ "$(counts "$baseline_stats")" != "$(counts "$final_stats")" ]]; then
  echo "soak: FAILED: object counts changed:" >&2
  diff <(counts "$baseline_stats") <(counts "$final_stats") >&2 || true
  status=1
fi
if ((heap_growth > limit_kb)); then
  echo "soak: FAILED: the heap in use grew by ${heap_growth} kB" >&2
  status=1
fi
if ((lua_growth > limit_kb)); then
  echo "soak: FAILED: the script heap grew by ${lua_growth} kB" >&2
  status=1
fi
if ((growth > rss_limit_kb)); then
  echo "soak: FAILED: resident memory grew by ${growth} kB" >&2
  status=1
fi
((status == 0)) && echo "soak: passed"
exit $status
