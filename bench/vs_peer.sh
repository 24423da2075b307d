#!/usr/bin/env bash
# Side-by-side benchmark against a peer engine: the engine executable and Debian's "love" (installed here when
# missing; it serves only as a yardstick) run the same scenes from bench/scenes/ under one private Xvfb at
# 1024 x 768 with vertical sync off, one after the other, interleaved, several runs each. Prints each scene's
# median frames per second for both and the ratio engine / peer (and the processor time per frame, ratio
# peer / engine), then the start-up time to the first frame shown (empty scene) and the peak memory of each
# scene, both measured from outside the process.
#
#   bench/vs_peer.sh [runs]        runs per scene and engine, 5 by default
#   BENCH_MS=3000                  milliseconds counted per run, after BENCH_WARMUP_MS=1000 of warm-up
#   ENGINE=build/release/ovrel     the engine executable (build it first)
#   SCENES="empty text"            a subset of the scenes
#   ENGINE_FLAGS="..."             flags for the engine; by default --depth-bits=0, since the peer's window has
#                                  no depth buffer either; ENGINE_FLAGS= runs the engine's own default window
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}
engine=${ENGINE:-build/release/ovrel}
engine_flags=${ENGINE_FLAGS---depth-bits=0}
scenes=(${SCENES:-empty quads sprites text paragraphs})
export BENCH_MS=${BENCH_MS:-3000} BENCH_WARMUP_MS=${BENCH_WARMUP_MS:-1000}

[[ -x "$engine" ]] || { echo "no $engine: build the ovrel target first" >&2; exit 1; }
engine=$(realpath "$engine")
if ! command -v love >/dev/null; then
  echo "vs_peer: installing the peer engine (Debian package love)" >&2
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends love >/dev/null
fi
[[ -x /usr/bin/time ]] || { echo "vs_peer needs GNU time (/usr/bin/time, package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/vs_peer_XXXXXX)
cleanup() {
  zerbo_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../tests/support/xvfb.sh
source "$root/tests/support/xvfb.sh"
zerbo_start_xvfb --screen=1024x768x24 || exit 1
# Software GL for both (the starter sets it); vblank_mode=0 turns Mesa's vertical sync off for both.
export vblank_mode=0

# One runtime folder per scene and engine. The engine gets the shipped script layer and font.
scenes_dir=$root/bench/scenes
for scene in "${scenes[@]}"; do
  e=$work/engine-$scene
  mkdir -p "$e/data" "$e/zerbo"
  cp "$root/game/zerbo/wrap.lua" "$e/zerbo/"
  cp "$root/game/pallit.ttf" "$e/"
  cp "$scenes_dir/engine/stage.lua" "$scenes_dir/common.lua" "$scenes_dir/sprite.png" "$e/data/"
  cp "$scenes_dir/engine/$scene.lua" "$e/data/scene.lua"
  p=$work/peer-$scene
  mkdir -p "$p"
  cp "$scenes_dir/peer/main.lua" "$scenes_dir/peer/conf.lua" "$scenes_dir/common.lua" "$scenes_dir/sprite.png" "$p/"
  cp "$root/game/pallit.ttf" "$p/"
  cp "$scenes_dir/peer/$scene.lua" "$p/scene.lua"
done

# Runs one measurement; prints "fps startup_ms peak_kb cpu_ms" (fps 0 when the run printed none).
run_one() {
  local dir=$1
  shift
  local mem=$work/mem line fps=0 cpu=0 first="" t0
  rm -f "$mem"
  t0=$EPOCHREALTIME
  while IFS= read -r line; do
    [[ -z "$first" && "$line" == "first frame" ]] && first=$EPOCHREALTIME
    [[ "$line" == fps\ * ]] && fps=${line#fps }
    [[ "$line" == cpu\ * ]] && cpu=${line#cpu }
  done < <(cd "$dir" && exec timeout 120 /usr/bin/time -f %M -o "$mem" "$@" 2>/dev/null)
  local startup=0
  [[ -n "$first" ]] && startup=$(awk -v a="$t0" -v b="$first" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  echo "$fps $startup $(tail -n 1 "$mem" 2>/dev/null || echo 0) $cpu"
}

results=$work/results
for ((run = 1; run <= runs; run++)); do
  for scene in "${scenes[@]}"; do
    echo "run $run/$runs: $scene" >&2
    echo "engine $scene $(run_one "$work/engine-$scene" "$engine" --noreport $engine_flags)" >>"$results"
    echo "peer $scene $(run_one "$work/peer-$scene" love .)" >>"$results"
  done
done

# Medians: field 3 fps, 4 start-up, 5 peak memory, 6 processor milliseconds per frame.
median() {  # who scene field
  awk -v who="$1" -v scene="$2" -v f="$3" '$1 == who && $2 == scene { print $f }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "Median of $runs runs, ${BENCH_MS} ms each, Xvfb 1024 x 768, Mesa software GL"
# The processor time per frame (all threads) is steadier than frame rates when other work shares the machine.
printf '%-12s %12s %12s %8s   %14s %14s %8s\n' scene "engine fps" "peer fps" ratio "engine cpu ms" "peer cpu ms" ratio
for scene in "${scenes[@]}"; do
  e=$(median engine "$scene" 3)
  p=$(median peer "$scene" 3)
  ec=$(median engine "$scene" 6)
  pc=$(median peer "$scene" 6)
  printf '%-12s %12.1f %12.1f %8.2f   %14.2f %14.2f %8.2f\n' "$scene" "$e" "$p" \
    "$(awk -v e="$e" -v p="$p" 'BEGIN { print (p > 0 ? e / p : 0) }')" "$ec" "$pc" \
    "$(awk -v e="$ec" -v p="$pc" 'BEGIN { print (e > 0 ? p / e : 0) }')"
done
echo
printf '%-24s %10s %10s %14s\n' "" engine peer "ratio peer/eng"
for scene in "${scenes[@]}"; do
  [[ "$scene" == empty ]] || continue
  e=$(median engine empty 4)
  p=$(median peer empty 4)
  printf '%-24s %10.1f %10.1f %14.2f\n' "start-up to 1st frame ms" "$e" "$p" "$(awk -v e="$e" -v p="$p" 'BEGIN { print (e > 0 ? p / e : 0) }')"
done
for scene in "${scenes[@]}"; do
  e=$(median engine "$scene" 5)
  p=$(median peer "$scene" 5)
  printf '%-24s %10.1f %10.1f %14.2f\n' "peak memory MB, $scene" "$(awk -v k="$e" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$p" 'BEGIN { print k / 1024 }')" "$(awk -v e="$e" -v p="$p" 'BEGIN { print (e > 0 ? p / e : 0) }')"
done
