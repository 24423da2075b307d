#!/usr/bin/env bash
# Work per frame, engine against the plain-C floor: instructions executed per frame by the whole process, counted
# by valgrind (callgrind), for the scenes of bench/scenes. Processor time per frame swings by a fifth from run to
# run on a shared machine (the driver's own share moves most); an instruction count does not move, so it shows
# what the engine adds to the floor's work. Each case runs twice, to N and to M frames, and the difference
# divided by M - N is the frame's cost, without start-up. llvmpipe draws on the calling thread (LP_NUM_THREADS=0)
# so that no worker waits or spins into the count. Instructions are not time (cache misses and the driver's
# threads are left out); bench/vs_peer.sh measures the time. The engine's input clock ticks every 10 ms of real
# time (some 15,000 instructions a tick, a few thousand a frame at full speed); under valgrind a frame lasts some
# 40 times longer and would pay for 40 times as many ticks, so the ticks (Input::TickAll) are not counted.
#
#   bench/work_per_frame.sh
#   SCENES="empty quads"         a subset of: empty quads sprites text paragraphs (quads by default)
#   COUNTS="1000 10000 100000"   objects per scene (1000 by default)
#   DEPTHS="0 16"                depth buffer bits of both windows (0 by default)
#   FRAMES="10 30"               the two frame counts N and M (by default from the count: 30 to 80 frames for
#                                1,000 quads, 5 to 8 for 100,000)
#   BUILD=build/release          where ovrel and bench/floor are built
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-build/release}
scenes=(${SCENES:-quads})
counts=(${COUNTS:-1000})
depths=(${DEPTHS:-0})

for program in ovrel bench/floor; do
  [[ -x "$build/$program" ]] || { echo "no $build/$program: build the ovrel and bench targets first" >&2; exit 1; }
done
engine=$(realpath "$build/ovrel")
floor=$(realpath "$build/bench/floor")
if ! command -v valgrind >/dev/null; then
  echo "work_per_frame: installing valgrind" >&2
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends valgrind >/dev/null
fi

work=$(mktemp -d /tmp/work_per_frame_XXXXXX)
cleanup() {
  zerbo_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../tests/support/xvfb.sh
source "$root/tests/support/xvfb.sh"
zerbo_start_xvfb --screen=1024x768x24 || exit 1
# The harness ends a run on its clock; here the frame limit ends it.
export vblank_mode=0 LP_NUM_THREADS=0 BENCH_MS=1000000000 BENCH_WARMUP_MS=0
# shellcheck source=scenes/folders.sh
source "$root/bench/scenes/folders.sh"
zerbo_scene_folders "$root" "$work" "${scenes[@]}"

# Instructions of one run, less the input clock's ticks (the largest of its processes: a forked helper's count is
# apart).
count_run() {  # dir frames program args...
  local dir=$1 frames=$2 out
  shift 2
  out=$(mktemp -d "$work/cg.XXXXXX")
  env -C "$dir" valgrind --tool=callgrind --callgrind-out-file="$out/%p" "$@" --frames="$frames" >/dev/null \
    2>/dev/null || true
  local file best=0 total ticks
  for file in "$out"/*; do
    total=$(awk '/^totals:/ { print $2 }' "$file")
    ticks=$(callgrind_annotate --inclusive=yes "$file" 2>/dev/null |
      awk '/Input::TickAll\(\) / { gsub(",", "", $1); print $1; exit }')
    total=$((total - ${ticks:-0}))
    ((total > best)) && best=$total
  done
  rm -rf "$out"
  echo "$best"
}

# Frames N and M: enough past start-up (the first frames compile the driver's shaders and the script traces),
# and about as many instructions between them whatever the count.
per_frame() {  # dir count program args...
  local dir=$1 count=$2 n m a b
  shift 2
  n=$((5 + 20000 / count))
  ((n > 30)) && n=30
  m=$((n + 3 + 50000 / count))
  ((m > n + 50)) && m=$((n + 50))
  if [[ -n "${FRAMES:-}" ]]; then read -r n m <<<"$FRAMES"; fi
  count_run "$dir" "$n" "$@" >"$work/n" &  # the two runs side by side: the counts do not mind
  b=$(count_run "$dir" "$m" "$@")
  wait
  a=$(cat "$work/n")
  awk -v a="$a" -v b="$b" -v f=$((m - n)) 'BEGIN { if (a > 0 && b > a) printf "%.3f", (b - a) / f / 1e6; else print 0 }'
}

printf '%-11s %7s %5s %14s %14s %10s\n' scene count depth "engine Minstr" "floor Minstr" eng/floor
for scene in "${scenes[@]}"; do
  for count in "${counts[@]}"; do
    export BENCH_COUNT=$count
    for depth in "${depths[@]}"; do
      e=$(per_frame "$work/engine-$scene" "$count" "$engine" --noreport --depth-bits="$depth")
      f=$(per_frame "$work/engine-$scene" "$count" "$floor" "$scene" --depth-bits="$depth")
      printf '%-11s %7s %5s %14s %14s %10s\n' "$scene" "$count" "$depth" "$e" "$f" \
        "$(awk -v a="$e" -v b="$f" 'BEGIN { if (a > 0 && b > 0) printf "%.3f", a / b; else print "-" }')"
    done
  done
done
