#!/usr/bin/env bash
# Draws the table that bench/vs_peer.sh writes with DATA=... as a chart: processor time per frame against the
# number of objects, both on log scales, one panel per scene, for the engine and the plain-C floor in immediate
# mode (at each depth buffer measured), the floor as one array draw and the peer (without a depth buffer). Needs gnuplot (package gnuplot-nox).
#
#   bench/cost_chart.sh cost.dat docs/performance-cost.png
set -euo pipefail
data=${1:?usage: cost_chart.sh DATA PNG}
out=${2:?usage: cost_chart.sh DATA PNG}
command -v gnuplot >/dev/null || { echo "cost_chart needs gnuplot (package gnuplot-nox)" >&2; exit 1; }

work=$(mktemp -d /tmp/cost_chart_XXXXXX)
trap 'rm -rf "$work"' EXIT
# Scenes measured at more than one count, in the order the table has them.
scenes=$(awk '!/^#/ && $2 != "default" && $1 != "empty" { n[$1]++; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
              END { for (i = 1; i <= k; i++) if (n[order[i]] > 1) print order[i] }' "$data")
depths=$(awk '!/^#/ { print $3 }' "$data" | sort -un)
[[ -n "$scenes" ]] || { echo "cost_chart: no scene has more than one count in $data" >&2; exit 1; }

# One file per scene and series: count and milliseconds, by count.
for scene in $scenes; do
  for depth in $depths; do
    awk -v s="$scene" -v d="$depth" '$1 == s && $3 == d && $4 > 0 { print $2, $4 }' "$data" | sort -n >"$work/$scene-engine-$depth"
    awk -v s="$scene" -v d="$depth" '$1 == s && $3 == d && $5 > 0 { print $2, $5 }' "$data" | sort -n >"$work/$scene-floor-$depth"
  done
  first=$(echo "$depths" | head -n 1)
  awk -v s="$scene" -v d="$first" '$1 == s && $3 == d && $6 > 0 { print $2, $6 }' "$data" | sort -n >"$work/$scene-array"
  awk -v s="$scene" -v d="$first" '$1 == s && $3 == d && $7 > 0 { print $2, $7 }' "$data" | sort -n >"$work/$scene-peer"
done

panels=$(echo "$scenes" | wc -l)
{
  echo "set terminal pngcairo size $((440 * panels)),480 font 'DejaVu Sans,9'"
  echo "set output '$out'"
  echo "set multiplot layout 1,$panels"
  echo "set logscale xy"
  echo "set xlabel 'objects'"
  echo "set ylabel 'processor ms per frame (all threads)'"
  echo "set key top left box opaque"
  echo "set grid"
  for scene in $scenes; do
    echo "set title '$scene'"
    plots=()
    for depth in $depths; do
      suffix=""
      [[ $(echo "$depths" | wc -l) -gt 1 ]] && suffix=", depth $depth"
      [[ -s "$work/$scene-engine-$depth" ]] &&
        plots+=("'$work/$scene-engine-$depth' with linespoints lw 2 title 'engine$suffix'")
      [[ -s "$work/$scene-floor-$depth" ]] &&
        plots+=("'$work/$scene-floor-$depth' with linespoints dt 2 title 'floor, immediate$suffix'")
    done
    [[ -s "$work/$scene-array" ]] && plots+=("'$work/$scene-array' with linespoints dt 3 title 'floor, one array draw'")
    [[ -s "$work/$scene-peer" ]] && plots+=("'$work/$scene-peer' with linespoints dt 4 title 'peer'")
    (IFS=,; echo "plot ${plots[*]}")
  done
  echo "unset multiplot"
} >"$work/chart.gp"
gnuplot "$work/chart.gp"
echo "cost_chart: wrote $out"
