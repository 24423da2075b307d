#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for N seconds (default 20), one at a time.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: bmp gif jpeg png tga Font recording kvdata settings markup; default all)
# FUZZ_RUNS=N FUZZ_SEED=S make a run repeatable: each target stops after N inputs from seed S (the test script
# uses this, so that a test run fails only on what the code does, not on what a random seed happened to find).
# New inputs go to build-fuzz/corpus/<name>/, seeded from fuzz/corpus/<name>/; crashes to build-fuzz/crashes/.
set -euo pipefail

seconds=${1:-20}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets=("$@")
((${#targets[@]})) || targets=(bmp gif jpeg png tga Font recording kvdata settings markup)

# OSS-Fuzz's optimisation and debug level: the sanitizers and coverage make -O2 slow to compile for little gain,
# and line tables are all a report needs.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DZERBO_FUZZ=ON -DZERBO_TESTS=OFF -DZERBO_BENCH=OFF >/dev/null
ninja -C "$build" -j2 $(printf '%s_fuzz ' "${targets[@]}")

mkdir -p "$build/crashes"
status=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  # A repeatable run starts from the repository's seeds alone and keeps nothing.
  [[ -n "${FUZZ_RUNS:-}" ]] && corpus="$build/corpus-run/$name" && rm -rf "$corpus"
  mkdir -p "$corpus"
  if [[ -n "${FUZZ_RUNS:-}" ]]; then echo "fuzz: $name, $FUZZ_RUNS inputs from seed ${FUZZ_SEED:-1}"; else echo "fuzz: $name for ${seconds}s"; fi
  limits=(-max_total_time="$seconds")
  [[ -n "${FUZZ_RUNS:-}" ]] && limits=(-runs="$FUZZ_RUNS" -seed="${FUZZ_SEED:-1}")
  "$build/fuzz/${name}_fuzz" "$corpus" "$root/fuzz/corpus/$name" "${limits[@]}" -max_len=65536 \
    -rss_limit_mb=2560 -timeout=20 -artifact_prefix="$build/crashes/${name}-" -print_final_stats=1 || status=1
done
exit $status
