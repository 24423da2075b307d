#!/usr/bin/env bash
# Golden-picture test of a game: replays a recording headless under a private Xvfb, takes shots at the frames
# that the golden pictures name, and compares each with its golden picture: exactly, unless a tolerance is asked
# for.
#
#   scripts/golden.sh GAME_DIR RECORDING GOLDEN_DIR [--update] [--frames=F1,F2,...] [--out=DIR]
#
# GAME_DIR     the game's runtime folder (data/, zerbo/, the main font); the engine runs there
# RECORDING    a recording made with --record (relative paths are taken from the current directory)
# GOLDEN_DIR   golden pictures named frame-NNNNNN.png, NNNNNN being the frame number, and renderer.txt
# --update     write the shots as the new golden pictures instead of comparing
# --frames=    the frames to shoot when GOLDEN_DIR holds none yet (with --update)
# --out=DIR    where the shots and the difference pictures go (default: ./golden-out)
#
# GOLDEN_DIR/renderer.txt names the GL renderer that drew the golden pictures (the engine logs it; --update
# writes it). The same renderer draws the same bytes, so shots must equal their golden pictures. Another
# renderer's edge pixels and rounding differ: ask for a tolerance then, through the environment:
# GOLDEN_CHANNEL_TOLERANCE (a pixel differs when a channel differs by more) and GOLDEN_PIXEL_SHARE (the
# percentage of pixels that may differ), for example 16 and 0.1.
# The engine: ZERBO_ENGINE (default build/release/ovrel of this checkout, built when missing; a packaged game's
# launcher runs its own game wherever GAME_DIR is), and the compare tool: ZERBO_COMPARE, else golden_compare
# beside the engine. Exit code 0 when every shot matches, 1 on a mismatch, 2 on a usage or run error.
set -euo pipefail

usage() { sed -n '4,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
update=0
frames=""
out="$PWD/golden-out"
positional=()
for arg in "$@"; do
  case "$arg" in
    --update) update=1 ;;
    --frames=*) frames=${arg#--frames=} ;;
    --out=*) out=${arg#--out=} ;;
    --help|-h) usage ;;
    -*) echo "golden.sh: unknown option $arg" >&2; usage ;;
    *) positional+=("$arg") ;;
  esac
done
((${#positional[@]} == 3)) || usage
absolute() { [[ "$1" = /* ]] && echo "$1" || echo "$PWD/$1"; }
game=$(absolute "${positional[0]}")
recording=$(absolute "${positional[1]}")
golden=$(absolute "${positional[2]}")
out=$(absolute "$out")
# Exact unless a tolerance is asked for.
channel_tolerance=${GOLDEN_CHANNEL_TOLERANCE:-0}
pixel_share=${GOLDEN_PIXEL_SHARE:-0}

[[ -d "$game" ]] || { echo "golden.sh: no game folder $game" >&2; exit 2; }
[[ -f "$recording" ]] || { echo "golden.sh: no recording $recording" >&2; exit 2; }

# The frames: named by the golden pictures, or given for a first --update.
if [[ -z "$frames" ]]; then
  list=()
  for file in "$golden"/frame-[0-9][0-9][0-9][0-9][0-9][0-9].png; do
    [[ -e "$file" ]] || continue
    name=$(basename "$file" .png)
    list+=($((10#${name#frame-})))
  done
  ((${#list[@]})) || { echo "golden.sh: $golden holds no frame-NNNNNN.png; give --frames=F1,F2,... with --update" >&2; exit 2; }
  frames=$(IFS=,; echo "${list[*]}")
fi
[[ "$frames" =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "golden.sh: --frames=$frames: expected frame numbers separated by commas" >&2; exit 2; }

engine=${ZERBO_ENGINE:-$root/build/release/ovrel}
compare=${ZERBO_COMPARE:-$(dirname "$engine")/golden_compare}
if [[ -z "${ZERBO_ENGINE:-}" && ( ! -x "$engine" || ! -x "$compare" ) ]]; then
  echo "== building the engine"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$root/build/release" -j2 ovrel golden_compare >/dev/null
fi
[[ -x "$engine" ]] || { echo "golden.sh: no engine at $engine" >&2; exit 2; }
[[ -x "$compare" ]] || { echo "golden.sh: no golden_compare beside the engine ($compare)" >&2; exit 2; }

# A private X server: nothing else draws on it, and the run is the same on every machine with the same Mesa.
config_home=""
cleanup() {
  zerbo_stop_xvfb
  [[ -n "$config_home" ]] && rm -rf "$config_home" || true
}
trap cleanup EXIT
# shellcheck source=../tests/support/xvfb.sh
source "$root/tests/support/xvfb.sh"
zerbo_start_xvfb || { echo "golden.sh: no X server" >&2; exit 2; }
# An empty configuration directory: files a game keeps there (settings, high scores) are not in the recording,
# so each replay starts without them and writes nothing into the user's own.
config_home=$(mktemp -d)
export XDG_CONFIG_HOME="$config_home"

shots="$out/shots"
rm -rf "$shots"
mkdir -p "$shots" "$out"
log="$out/engine.log"
echo "== replaying $(basename "$recording") in $game, shots at frames $frames"
status=0
# The replay ends after the last frame shot.
last=$(tr , '\n' <<<"$frames" | sort -n | tail -n 1)
(cd "$game" && "$engine" --noreport --replay="$recording" --shots="$shots" --shot-frames="$frames" --frames="$last") \
  >"$log" 2>&1 || status=$?
if ((status != 0)); then
  echo "golden.sh: the replay failed with exit code $status; the last lines of $log:" >&2
  tail -n 15 "$log" >&2
  exit 2
fi

# The renderer that drew the shots, as the engine logged it.
renderer=$(sed -n 's/.*\] gl: renderer //p' "$log" | head -n 1)
[[ -n "$renderer" ]] || { echo "golden.sh: the engine did not log its renderer (see $log)" >&2; exit 2; }

IFS=, read -ra numbers <<<"$frames"
if ((update)); then
  mkdir -p "$golden"
  printf '%s\n' "$renderer" >"$golden/renderer.txt"
  echo "updated $golden/renderer.txt: $renderer"
  for n in "${numbers[@]}"; do
    name=$(printf 'frame-%06d.png' "$n")
    [[ -f "$shots/$name" ]] || { echo "golden.sh: the replay wrote no shot of frame $n (the recording has fewer frames?)" >&2; exit 2; }
    cp "$shots/$name" "$golden/$name"
    echo "updated $golden/$name"
  done
  exit 0
fi

made_by=$(cat "$golden/renderer.txt" 2>/dev/null || true)
if [[ "$channel_tolerance" == 0 && "$pixel_share" == 0 ]]; then
  echo "== comparing exactly; drawn by $renderer"
  if [[ "$made_by" != "$renderer" ]]; then
    echo "golden.sh: the golden pictures were drawn by ${made_by:-an unnamed renderer (no renderer.txt)}; shots of" \
      "another renderer differ in edge pixels: give GOLDEN_CHANNEL_TOLERANCE and GOLDEN_PIXEL_SHARE (e.g. 16 and" \
      "0.1) to compare them within a tolerance, or make the goldens here with --update"
  fi
else
  echo "== comparing within a tolerance (channel $channel_tolerance, $pixel_share % of pixels); drawn by $renderer," \
    "golden pictures by ${made_by:-an unnamed renderer}"
fi
mismatches=0
for n in "${numbers[@]}"; do
  name=$(printf 'frame-%06d.png' "$n")
  if [[ ! -f "$shots/$name" ]]; then
    echo "$name: the replay wrote no shot of this frame (the recording has fewer frames?) - MISMATCH"
    mismatches=$((mismatches + 1))
    continue
  fi
  result=0
  "$compare" "$golden/$name" "$shots/$name" "$out/diff-$name" "$channel_tolerance" "$pixel_share" || result=$?
  ((result == 0)) || mismatches=$((mismatches + 1))
done
if ((mismatches)); then
  echo "golden.sh: $mismatches of ${#numbers[@]} shots differ from their golden pictures; difference pictures in $out"
  exit 1
fi
echo "golden.sh: all ${#numbers[@]} shots match"
