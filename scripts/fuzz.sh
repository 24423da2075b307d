#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for N seconds (default 20), one at a time.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: bmp gif jpeg png tga Font; default all)
# New inputs go to build-fuzz/corpus/<name>/, seeded from fuzz/corpus/<name>/; crashes to build-fuzz/crashes/.
set -euo pipefail

seconds=${1:-20}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets=("$@")
((${#targets[@]})) || targets=(bmp gif jpeg png tga Font)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZERBO_FUZZ=ON -DZERBO_TESTS=OFF -DZERBO_BENCH=OFF >/dev/null
ninja -C "$build" -j2 $(printf '%s_fuzz ' "${targets[@]}")

mkdir -p "$build/crashes"
status=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  "$build/fuzz/${name}_fuzz" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2560 -timeout=20 -artifact_prefix="$build/crashes/${name}-" -print_final_stats=1 || status=1
done
exit $status
