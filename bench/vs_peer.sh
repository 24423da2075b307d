#!/usr/bin/env bash
# Side-by-side benchmark: the engine, a peer engine (Debian's "love", installed here when missing; it serves only
# as a yardstick) and the plain-C floor (bench/floor: the same geometry drawn with nothing between the program and
# GL, in immediate mode as the scene's script draws it and as one array draw) run the same scenes from
# bench/scenes/ under one private Xvfb at 1024 x 768 with vertical sync off, one after the other, interleaved,
# several runs each. Prints for each scene, object count and depth buffer the medians of the processor time per
# frame of the whole process (all threads: steadier than frame rates when llvmpipe's threads share a loaded
# machine) and of the frames per second, the ratios engine / floor and engine / peer; then the start-up time to
# the first frame shown and the peak memory (at each scene's own count), measured from outside the process.
#
#   bench/vs_peer.sh [runs]      runs per case, 3 by default
#   SCENES="empty quads"         a subset of: empty quads sprites text paragraphs pictures
#   COUNTS="1000 10000 100000"   objects per scene; by default each scene's own (10,000 quads and sprites, 1,000
#                                texts, 200 paragraphs, 2,000 pictures)
#   DEPTHS="0 16"                depth buffer bits of the engine's and the floor's windows; 0 by default, as the
#                                peer's window has none (16 is the engine's own default)
#   PEER=0                       leaves the peer out
#   DATA=cost.dat                also writes the medians as a table (bench/cost_chart.sh draws it)
#   BENCH_MS=3000                milliseconds counted per run, after BENCH_WARMUP_MS=1000 of warm-up
#   BUILD=build/release          where the engine, bench/floor and bench/pictures_scene are built
#
# The pictures scene is a program on the library (bench/pictures_scene): scripts have no picture class.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-3}
build=${BUILD:-build/release}
scenes=(${SCENES:-empty quads sprites text paragraphs pictures})
counts=(${COUNTS:-default})
depths=(${DEPTHS:-0})
peer=${PEER:-1}
export BENCH_MS=${BENCH_MS:-3000} BENCH_WARMUP_MS=${BENCH_WARMUP_MS:-1000}

for program in ovrel bench/floor bench/pictures_scene; do
  [[ -x "$build/$program" ]] || { echo "no $build/$program: build the ovrel and bench targets first" >&2; exit 1; }
done
engine=$(realpath "$build/ovrel")
floor=$(realpath "$build/bench/floor")
pictures=$(realpath "$build/bench/pictures_scene")
if [[ "$peer" == 1 ]] && ! command -v love >/dev/null; then
  echo "vs_peer: installing the peer engine (Debian package love)" >&2
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends love >/dev/null
fi
[[ -x /usr/bin/time ]] || { echo "vs_peer needs GNU time (/usr/bin/time, package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/vs_peer_XXXXXX)
child=""  # the run under way: timeout, which passes the signal on to the program
cleanup() {
  [[ -n "$child" ]] && kill "$child" 2>/dev/null || true
  zerbo_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../tests/support/xvfb.sh
source "$root/tests/support/xvfb.sh"
zerbo_start_xvfb --screen=1024x768x24 || exit 1
# Software GL for all (the starter sets it); vblank_mode=0 turns Mesa's vertical sync off for all.
export vblank_mode=0

# shellcheck source=scenes/folders.sh
source "$root/bench/scenes/folders.sh"
zerbo_scene_folders "$root" "$work" "${scenes[@]}"

# Runs one measurement and sets result to "fps startup_ms peak_kb cpu_ms" (fps 0 when the run printed none).
run_one() {
  local dir=$1
  shift
  local mem=$work/mem line fps=0 cpu=0 first="" t0
  rm -f "$mem"
  t0=$EPOCHREALTIME
  exec 4< <(exec timeout 300 env -C "$dir" /usr/bin/time -f %M -o "$mem" "$@" 2>/dev/null)
  child=$!
  while IFS= read -r line <&4; do
    [[ -z "$first" && "$line" == "first frame" ]] && first=$EPOCHREALTIME
    [[ "$line" == fps\ * ]] && fps=${line#fps }
    [[ "$line" == cpu\ * ]] && cpu=${line#cpu }
  done
  exec 4<&-
  wait "$child" 2>/dev/null || true
  child=""
  local startup=0
  [[ -n "$first" ]] && startup=$(awk -v a="$t0" -v b="$first" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  result="$fps $startup $(tail -n 1 "$mem" 2>/dev/null || echo 0) $cpu"
}

# Each line of the results: runner scene count depth fps startup_ms peak_kb cpu_ms.
results=$work/results
for ((run = 1; run <= runs; run++)); do
  for scene in "${scenes[@]}"; do
    for count in "${counts[@]}"; do
      if [[ "$count" == default ]]; then unset BENCH_COUNT; else export BENCH_COUNT=$count; fi
      for depth in "${depths[@]}"; do
        echo "run $run/$runs: $scene, $count, depth $depth" >&2
        if [[ "$scene" == pictures ]]; then
          run_one "$work/engine-$scene" "$pictures" --depth-bits="$depth"
        else
          run_one "$work/engine-$scene" "$engine" --noreport --depth-bits="$depth"
        fi
        echo "engine $scene $count $depth $result" >>"$results"
        run_one "$work/engine-$scene" "$floor" "$scene" --depth-bits="$depth"
        echo "floor $scene $count $depth $result" >>"$results"
        run_one "$work/engine-$scene" "$floor" "$scene" --depth-bits="$depth" --array
        echo "array $scene $count $depth $result" >>"$results"
      done
      # The peer's window has no depth buffer: one run per count.
      if [[ "$peer" == 1 ]]; then
        run_one "$work/peer-$scene" love .
        echo "peer $scene $count 0 $result" >>"$results"
      fi
    done
  done
done

# The median of a field (5 fps, 6 start-up, 7 peak memory, 8 processor ms per frame) over the runs of a case.
median() {  # runner scene count depth field
  awk -v who="$1" -v scene="$2" -v count="$3" -v depth="$4" -v f="$5" \
    '$1 == who && $2 == scene && $3 == count && $4 == depth { print $f }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else printf "-" }'; }

echo
echo "Medians of $runs interleaved runs, ${BENCH_MS} ms each, Xvfb 1024 x 768, Mesa software GL; load average" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "Processor milliseconds per frame, all threads (frames per second in brackets); floor: immediate mode as the" \
  "scene draws, and one array draw"
printf '%-11s %7s %5s %18s %18s %18s %18s %9s %9s\n' scene count depth engine floor "floor array" peer \
  eng/floor eng/peer
[[ -n "${DATA:-}" ]] && echo "# scene count depth engine_cpu floor_cpu array_cpu peer_cpu engine_fps floor_fps array_fps peer_fps" >"$DATA"
for scene in "${scenes[@]}"; do
  for count in "${counts[@]}"; do
    for depth in "${depths[@]}"; do
      ec=$(median engine "$scene" "$count" "$depth" 8)
      fc=$(median floor "$scene" "$count" "$depth" 8)
      ac=$(median array "$scene" "$count" "$depth" 8)
      pc=$(median peer "$scene" "$count" 0 8)
      ef=$(median engine "$scene" "$count" "$depth" 5)
      ff=$(median floor "$scene" "$count" "$depth" 5)
      af=$(median array "$scene" "$count" "$depth" 5)
      pf=$(median peer "$scene" "$count" 0 5)
      printf '%-11s %7s %5s %10.2f (%5.1f) %10.2f (%5.1f) %10.2f (%5.1f) %10.2f (%5.1f) %9s %9s\n' "$scene" "$count" \
        "$depth" "$ec" "$ef" "$fc" "$ff" "$ac" "$af" "$pc" "$pf" "$(ratio "$ec" "$fc")" "$(ratio "$ec" "$pc")"
      [[ -n "${DATA:-}" ]] && echo "$scene $count $depth $ec $fc $ac $pc $ef $ff $af $pf" >>"$DATA"
    done
  done
done

echo
first_count=${counts[0]}
first_depth=${depths[0]}
printf '%-30s %10s %10s %10s\n' "" engine floor peer
for scene in "${scenes[@]}"; do
  [[ "$scene" == empty ]] || continue
  printf '%-30s %10.1f %10.1f %10.1f\n' "start-up to 1st frame ms" "$(median engine empty "$first_count" "$first_depth" 6)" \
    "$(median floor empty "$first_count" "$first_depth" 6)" "$(median peer empty "$first_count" 0 6)"
done
for scene in "${scenes[@]}"; do
  mb() { awk -v k="$1" 'BEGIN { print k / 1024 }'; }
  printf '%-30s %10.1f %10.1f %10.1f\n' "peak memory MB, $scene" \
    "$(mb "$(median engine "$scene" "$first_count" "$first_depth" 7)")" \
    "$(mb "$(median floor "$scene" "$first_count" "$first_depth" 7)")" "$(mb "$(median peer "$scene" "$first_count" 0 7)")"
done
