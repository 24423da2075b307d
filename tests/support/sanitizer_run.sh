#!/usr/bin/env bash
# Runs a test program of the sanitizer build (ctest and test discovery call it with the program and its
# arguments). The leak checker stops every thread at exit to scan their stacks; now and then its own tracer
# faults (seen after a passing GL test) and prints "LeakSanitizer has encountered a fatal error".
# Such a run reached no verdict on leaks, so it runs once more; a second failure stands.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$@" >"$out" 2>"$err"
  rc=$?
  cat "$out"
  cat "$err" >&2
  if [[ $rc -ne 0 && $attempt -eq 1 ]] && grep -q "LeakSanitizer has encountered a fatal error" "$err"; then
    echo "sanitizer_run: the leak checker itself crashed (above); running the test program again" >&2
    continue
  fi
  exit $rc
done
