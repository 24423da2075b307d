#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the release build's tests under a
# private Xvfb, the install and a packaged game (tests/install/check.sh), a short soak of the game executable,
# brief fuzzing, then the unit tests again built with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# tests of code that runs threads built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh

jobs=$(nproc)

echo "== release build (at ${SECONDS}s)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/release -j"$jobs"

# Our own X server, whatever DISPLAY says, so runs are alike everywhere; Mesa renders in software. Without
# -noreset the server resets whenever its last client leaves, and a client connecting meanwhile is refused: tests
# come and go as clients all the time.
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
[[ -s "$display_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
echo "== Xvfb on $DISPLAY (at ${SECONDS}s)"

echo "== release tests (at ${SECONDS}s)"
# A test that hangs fails on its own instead of holding the whole run.
ctest --test-dir build/release -j"$jobs" --output-on-failure --no-tests=error --timeout 300

echo "== out of the build tree: install into a moved prefix, a project of its own on Vell, new games, Glowbreak packaged and replayed (at ${SECONDS}s)"
tests/install/check.sh build/release

echo "== soak: 400 reloads of a busy stage over two minutes; resident memory and object counts after the warm-up (at ${SECONDS}s)"
# The engine's bounded buffers (the 10,000-line log history, the last minute of the replay recording) fill over
# the first 100 to 200 reloads of this stage, some 1 MB of heap that would otherwise count as growth.
bench/soak.sh 2 400

echo "== fuzzing the decoders, font loading, the recording, settings and key-value readers and text markup briefly (at ${SECONDS}s)"
# A fixed seed and input count from the repository's seeds: the same inputs every run.
FUZZ_RUNS=20000 FUZZ_SEED=1 scripts/fuzz.sh

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) (at ${SECONDS}s)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZERBO_SANITIZE=ON -DZERBO_BENCH=OFF >/dev/null
ninja -C build/asan -j"$jobs" unit_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "== sanitizer tests (at ${SECONDS}s)"
ctest --test-dir build/asan -L unit -j"$jobs" --output-on-failure --no-tests=error --timeout 600

echo "== ThreadSanitizer build (the tests of code that runs threads) (at ${SECONDS}s)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERBO_TSAN=ON -DZERBO_BENCH=OFF >/dev/null
ninja -C build/tsan -j"$jobs" unit_tests
echo "== ThreadSanitizer tests (at ${SECONDS}s)"
# The software GL driver's worker threads and PulseAudio's synchronise in code the sanitizer cannot see, which
# it would report as races of theirs: the driver draws on the calling thread, and OpenAL leaves PulseAudio out
# (there is no sound server here anyway). Every thread of ours is still checked.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
LP_NUM_THREADS=0 ALSOFT_DRIVERS=-pulse TSAN_OPTIONS="second_deadlock_stack=1" \
  ctest --test-dir build/tsan -j"$jobs" --output-on-failure --no-tests=error --timeout 600
echo "== done (at ${SECONDS}s)"
