#!/usr/bin/env bash
# Golden-picture test of a game: replays a recording headless under a private Xvfb, takes shots at the frames
# that the golden pictures name, and compares each with its golden picture within a tolerance.
#
#   scripts/golden.sh GAME_DIR RECORDING GOLDEN_DIR [--update] [--frames=F1,F2,...] [--out=DIR]
#
# GAME_DIR     the game's runtime folder (data/, zerbo/, the main font); the engine runs there
# RECORDING    a recording made with --record (relative paths are taken from the current directory)
# GOLDEN_DIR   golden pictures named frame-NNNNNN.png, NNNNNN being the frame number
# --update     write the shots as the new golden pictures instead of comparing
# --frames=    the frames to shoot when GOLDEN_DIR holds none yet (with --update)
# --out=DIR    where the shots and the difference pictures go (default: ./golden-out)
#
# Tolerance (environment): GOLDEN_CHANNEL_TOLERANCE (default 16): a pixel differs when a channel differs by
# more; GOLDEN_PIXEL_SHARE (default 0.1): the percentage of pixels that may differ. The defaults absorb another
# software renderer's edge pixels, not a changed picture.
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
channel_tolerance=${GOLDEN_CHANNEL_TOLERANCE:-16}
pixel_share=${GOLDEN_PIXEL_SHARE:-0.1}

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
xvfb_pid=""
config_home=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n "$config_home" ]] && rm -rf "$config_home" || true
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
[[ -s "$display_file" ]] || { echo "golden.sh: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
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
(cd "$game" && "$engine" --noreport --replay="$recording" --shots="$shots" --shot-frames="$frames") >"$log" 2>&1 || status=$?
if ((status != 0)); then
  echo "golden.sh: the replay failed with exit code $status; the last lines of $log:" >&2
  tail -n 15 "$log" >&2
  exit 2
fi

IFS=, read -ra numbers <<<"$frames"
if ((update)); then
  mkdir -p "$golden"
  for n in "${numbers[@]}"; do
    name=$(printf 'frame-%06d.png' "$n")
    [[ -f "$shots/$name" ]] || { echo "golden.sh: the replay wrote no shot of frame $n (the recording has fewer frames?)" >&2; exit 2; }
    cp "$shots/$name" "$golden/$name"
    echo "updated $golden/$name"
  done
  exit 0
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
