#!/usr/bin/env bash
# Runs a test program of the sanitizer build (ctest and test discovery call it with the program and its
# arguments). The leak checker stops every thread at exit to scan their stacks; now and then its own tracer
# faults and prints "LeakSanitizer has encountered a fatal error". Such a run reached no verdict on leaks. It is
# run again only when that crash is its one failure: every test passed (or, for a test listing, the list
# came out whole) and no sanitizer reported anything. Any other failure stands, and so does a third crash (on a
# loaded machine two in a row have been seen). Why the tracer faults is not known yet: it was seen in CI, but
# not again in some 1,400 sanitizer program runs here (GL tests looped under load included), so each crash is
# noted in the run's summary with what the checker said before it.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# True when the only thing wrong with the run in $out/$err is the leak checker's own crash.
only_the_checker_crashed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$err" || return 1
  # A report of any sanitizer, leaks included, is a verdict.
  grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|WARNING: ThreadSanitizer" "$err" "$out" &&
    return 1
  if [[ " $* " == *" --gtest_list_tests "* ]]; then
    [[ -s "$out" ]]
  else
    grep -q "^\[  PASSED  \]" "$out" && ! grep -q "^\[  FAILED  \]" "$out"
  fi
}

# With ZERBO_LEAK_SUMMARY naming a file, each run adds a line to it, and a line for each suppression the leak
# checker used (LSAN_OPTIONS=print_suppressions=1 prints them): scripts/test.sh sums them up after the run.
note_suppressions() {
  [[ -n "${ZERBO_LEAK_SUMMARY:-}" ]] || return 0
  local program
  program=$(basename "$1")
  {
    echo "run $program"
    awk -v program="$program" '/^Suppressions used:/ {on = 1; next} on && /^-+$/ {on = 0} on && $1 ~ /^[0-9]+$/ {
      print "suppressed", program, $1, $2, $3 }' "$err"
  } >>"$ZERBO_LEAK_SUMMARY"
}

# A crash of the checker goes into the summary with the lines it printed before its "fatal error" (the tracer's
# own message, such as "Tracer caught signal"), so that a run that needed another try says why.
note_checker_crash() {
  [[ -n "${ZERBO_LEAK_SUMMARY:-}" ]] || return 0
  {
    echo "checker-crash $(basename "$1")"
    grep -B4 "LeakSanitizer has encountered a fatal error" "$err" | grep -v -e "fatal error" -e "^--$" |
      sed -E 's/^==[0-9]+==//; s/^/  /'
  } >>"$ZERBO_LEAK_SUMMARY"
}

for attempt in 1 2 3; do
  "$@" >"$out" 2>"$err"
  rc=$?
  cat "$out"
  cat "$err" >&2
  note_suppressions "$1"
  if [[ $rc -ne 0 && $attempt -lt 3 ]] && only_the_checker_crashed "$@"; then
    note_checker_crash "$1"
    echo "sanitizer_run: every test passed and only the leak checker crashed (above); running the program again" >&2
    continue
  fi
  exit $rc
done
