#!/usr/bin/env bash
# Whole-process comparison: loading and showing one VRML file with this
# project's reader (build/bench/show_file) and with f3d, run alternately on
# the same generated file under one X server, and the ratio of their times.
# Also the peak memory of the load against the model's own arrays.
#
#   bench/compare_f3d.sh [-n RUNS] [-b BUILD_DIR] [FILE.wrl]
#
# Without FILE the 1M-triangle torus of bench_vrml is generated into a
# temporary directory (bench_vrml --write-torus). Runs under xvfb-run when
# no X display is set. Installs nothing: without f3d it says so and measures
# show_file alone.
#
# Times are wall-clock per process (start, load, window, first frame, exit).
# The machines are shared: trust the ratio of one run, not its seconds.
set -euo pipefail

runs=5
build=build
while getopts "n:b:h" option; do
  case $option in
  n) runs=$OPTARG ;;
  b) build=$OPTARG ;;
  *)
    sed -n '2,15p' "$0"
    exit 2
    ;;
  esac
done
shift $((OPTIND - 1))
file=${1:-}

cd "$(dirname "$0")/.."
show_file=$build/bench/show_file
bench_vrml=$build/bench/bench_vrml
for program in "$show_file" "$bench_vrml"; do
  if [ ! -x "$program" ]; then
    echo "compare_f3d: $program is missing (cmake --build $build --target show_file bench_vrml)" >&2
    exit 2
  fi
done

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "compare_f3d: no X display and no xvfb-run" >&2
    exit 2
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" -n "$runs" -b "$build" ${file:+"$file"}
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_f3d.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$file" ]; then
  file=$work/torus_1M.wrl
  "$bench_vrml" --write-torus "$file" 1000000
fi
small=$work/torus_10k.wrl
"$bench_vrml" --write-torus "$small" 10000

have_f3d=1
if ! command -v f3d >/dev/null; then
  have_f3d=0
  echo "compare_f3d: f3d is not installed (this script installs nothing); measuring show_file alone"
fi

now() { date +%s%N; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "file: $file ($(stat -c %s "$file") bytes), $runs runs each, alternating"
: >"$work/show.ms"
: >"$work/f3d.ms"
: >"$work/split.txt"
: >"$work/rest.ms"
for ((i = 1; i <= runs; i++)); do
  start=$(now)
  "$show_file" "$file" >"$work/show.out"
  total=$((($(now) - start) / 1000000))
  echo "$total" >>"$work/show.ms"
  grep '^show_file: .*load' "$work/show.out" >>"$work/split.txt"
  # The same run without its load: window, first frame and the process.
  sed -n "s/.* load \([0-9.]*\) ms.*/\1/p" "$work/show.out" | awk -v t="$total" '{ print t - $1 }' >>"$work/rest.ms"
  if ((have_f3d)); then
    start=$(now)
    f3d --output="$work/f3d.png" --resolution=640,480 "$file" >/dev/null 2>&1
    echo $((($(now) - start) / 1000000)) >>"$work/f3d.ms"
  fi
done

show_ms=$(median <"$work/show.ms")
echo "show_file: median $show_ms ms (runs: $(tr '\n' ' ' <"$work/show.ms"))"
for part in load window frame; do
  value=$(sed -n "s/.* $part \([0-9.]*\) ms.*/\1/p" "$work/split.txt" | median)
  echo "  $part: median $value ms"
done
if ((have_f3d)); then
  f3d_ms=$(median <"$work/f3d.ms")
  echo "f3d:       median $f3d_ms ms (runs: $(tr '\n' ' ' <"$work/f3d.ms"))"
  awk -v a="$f3d_ms" -v b="$show_ms" 'BEGIN { printf "ratio f3d / show_file (medians): %.2f\n", a / b }'
  # What the load may take for a ratio of 6, given the rest of the process.
  rest_ms=$(median <"$work/rest.ms")
  load_ms=$(sed -n "s/.* load \([0-9.]*\) ms.*/\1/p" "$work/split.txt" | median)
  awk -v a="$f3d_ms" -v r="$rest_ms" -v l="$load_ms" 'BEGIN {
    printf "show_file without its load (window, first frame, process): median %.0f ms; ratio with a load of no time: %.2f\n", r, a / r
    printf "for a ratio of 6 the load may take at most %.0f ms (it took %.0f)\n", a / 6 - r, l
  }'
fi

# Peak memory of the load (before any window or GL), above a 10k-triangle
# load, against the loaded model's own arrays.
peak() {
  "$show_file" "$1" |
    sed -n 's/.*after the load \([0-9]*\) KiB, after the frame \([0-9]*\) KiB; model arrays \([0-9]*\) KiB/\1 \2 \3/p'
}
read -r big_load big_frame big_model <<<"$(peak "$file")"
read -r small_load small_frame _ <<<"$(peak "$small")"
awk -v bl="$big_load" -v sl="$small_load" -v bf="$big_frame" -v sf="$small_frame" -v m="$big_model" 'BEGIN {
  printf "peak RSS of the load above a 10k load: %d KiB for %d KiB of model arrays: ratio %.2f\n",
    bl - sl, m, (bl - sl) / m
  printf "peak RSS of the whole process (load and first frame) above a 10k one: %d KiB: ratio %.2f\n",
    bf - sf, (bf - sf) / m
}'
