#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the release build's tests under a
# private Xvfb, the install and a packaged game (tests/install/check.sh), a short soak of the game executable,
# brief fuzzing, then the unit tests again built with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# tests of code that runs threads built with ThreadSanitizer. The two sanitizer builds run in the background,
# at the lowest priority, from the end of the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Strict: a test that cannot set up its environment fails instead of skipping (tests/support/CiStrict.h).
export CI=true

scripts/install-deps.sh

jobs=$(nproc)

echo "== release build (at ${SECONDS}s)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release -j"$jobs"

# The sanitizer builds take the processor time the release tests, the install check, the soak and the fuzzing
# leave over (much of theirs is spent waiting on windows and child programs): at the lowest priority, so those
# run as fast as alone.
echo "== sanitizer builds start in the background (at ${SECONDS}s)"
background_log=build/sanitizer-builds.log
mkdir -p build
(
  set -e
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZERBO_SANITIZE=ON -DZERBO_BENCH=OFF >/dev/null
  nice -n 19 ninja -C build/asan -j"$jobs" unit_tests
  echo "asan build done at ${SECONDS}s"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERBO_TSAN=ON -DZERBO_BENCH=OFF >/dev/null
  nice -n 19 ninja -C build/tsan -j"$jobs" unit_tests
  echo "tsan build done at ${SECONDS}s"
) >"$background_log" 2>&1 &
background_pid=$!

# Our own X servers, whatever DISPLAY says, so runs are alike everywhere; Mesa renders in software (the shared
# starter, tests/support/xvfb.sh, runs them with -noreset: tests come and go as clients all the time). Two
# servers: the tests with windows take turns on a display (its focus and pointer are shared), so each half of the
# tests gets a display of its own.
# shellcheck source=../tests/support/xvfb.sh
source tests/support/xvfb.sh
xvfb_pids=()
cleanup() {
  ((${#xvfb_pids[@]})) && kill "${xvfb_pids[@]}" 2>/dev/null
  [[ -n "${background_pid:-}" ]] && { pkill -P "$background_pid"; kill "$background_pid"; } 2>/dev/null
  true
}
trap cleanup EXIT
displays=()
for _ in 1 2; do
  zerbo_start_xvfb
  xvfb_pids+=("$ZERBO_XVFB_PID")
  displays+=("$DISPLAY")
done
export DISPLAY=${displays[0]}
echo "== Xvfb on ${displays[*]} (at ${SECONDS}s)"

# Runs a build's tests in two halves at once (every other test number), each on its own display, then the ones
# that run alone; prints each half's output when it is done. A test that hangs fails on its own instead of
# holding the whole run.
run_tests() {
  local dir=$1 timeout=$2
  shift 2
  local status=0 pids=() half
  for half in 1 2; do
    DISPLAY=${displays[half - 1]} ctest --test-dir "$dir" -I "$half,,2" -LE serial "$@" --output-on-failure \
      --no-tests=error --timeout "$timeout" >"$dir/tests-half-$half.log" 2>&1 &
    pids+=($!)
  done
  for half in 1 2; do
    wait "${pids[half - 1]}" || status=1
    echo "-- half $half of the tests"
    cat "$dir/tests-half-$half.log"
  done
  echo "-- the tests that run alone"
  ctest --test-dir "$dir" -L serial "$@" --output-on-failure --no-tests=error --timeout "$timeout" || status=1
  return $status
}

echo "== release tests (at ${SECONDS}s)"
run_tests build/release 300

echo "== out of the build tree: install into a moved prefix, a project of its own on Vell, new games, Glowbreak packaged and replayed (at ${SECONDS}s)"
tests/install/check.sh build/release

echo "== soak: 400 reloads of a busy stage over two minutes; resident memory and object counts after the warm-up (at ${SECONDS}s)"
# The engine's bounded buffers (the 10,000-line log history, the last minute of the replay recording) fill over
# the first 100 to 200 reloads of this stage, some 1 MB of heap that would otherwise count as growth.
bench/soak.sh 2 400

echo "== fuzzing the decoders, font loading, the recording, settings and key-value readers and text markup briefly (at ${SECONDS}s)"
# A fixed seed and input count from the repository's seeds: the same inputs every run.
FUZZ_RUNS=5000 FUZZ_SEED=1 scripts/fuzz.sh

echo "== waiting for the sanitizer builds (at ${SECONDS}s)"
if ! wait "$background_pid"; then
  background_pid=""
  tail -n 60 "$background_log" >&2
  echo "the sanitizer builds failed (the whole log: $background_log)" >&2
  exit 1
fi
background_pid=""
grep -E "build done" "$background_log"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ZERBO_LEAK_SUMMARY=$(mktemp)
echo "== sanitizer tests (at ${SECONDS}s)"
run_tests build/asan 600 -L unit
# What the leak suppressions swallowed, over every program run (tests/support/sanitizer_run.sh notes it).
awk '$1 == "run" {runs++}
  $1 == "suppressed" {if (!($5 in n)) kinds++; n[$5] += $3; b[$5] += $4; k = $5 " " $2; if (!(k in seen)) {seen[k] = 1; p[$5] = p[$5] " " $2}}
  $1 == "checker-crash" {crashes++; crashed = crashed " " $2}
  /^  / {said[$0] = 1}
  END {printf "== leak check: %d program runs; suppressed:%s\n", runs, kinds ? "" : " nothing"
       for (t in n) printf "   %s: %d leaks, %d bytes (in%s)\n", t, n[t], b[t], p[t]
       if (crashes) {printf "   the leak checker itself crashed %d times, each run again (in%s); it said:\n", crashes, crashed
                     for (line in said) print line}}' "$ZERBO_LEAK_SUMMARY"
rm -f "$ZERBO_LEAK_SUMMARY"
unset ZERBO_LEAK_SUMMARY

echo "== ThreadSanitizer tests (the tests of code that runs threads) (at ${SECONDS}s)"
# The software GL driver's worker threads and PulseAudio's synchronise in code the sanitizer cannot see, which
# it would report as races of theirs: the driver draws on the calling thread, and OpenAL leaves PulseAudio out
# (there is no sound server here anyway). Every thread of ours is still checked.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
LP_NUM_THREADS=0 ALSOFT_DRIVERS=-pulse TSAN_OPTIONS="second_deadlock_stack=1" \
  ctest --test-dir build/tsan -j"$jobs" --output-on-failure --no-tests=error --timeout 600
echo "== done (at ${SECONDS}s)"
