#!/bin/bash
# Colour conversions side by side with ImageMagick, one thread each, on the
# same 6000 x 4000 picture as bench/imageproc.sh. Times are CPU seconds (user +
# system, to the millisecond: bash's `times`), the median of RUNS runs, with
# each tool's plain read of the input subtracted. Negative, grayscale,
# threshold and dither are held against a plain copy of the picture (our
# --crop with no selection makes exactly one); the colour reductions against
# convert -colors N +dither. Each of our picture-changing commands includes
# the copy its undo state keeps.
#
# usage: bench/colour.sh [BUILD_DIR] [RUNS]     (default: build-bench, 5)
set -eu -o pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
RUNS=${2:-5}
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_BENCH=ON -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
cmake --build "$BUILD" --target bench_colour vistranel-cli -j2 >/dev/null
CLI=$BUILD/src/cli/vistranel-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in.ppm
convert -size 6000x4000 gradient:red-blue -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 "$IN"
export OMP_NUM_THREADS=1

# Median CPU time of RUNS runs of the command, in seconds.
cpu() {
    : >"$WORK/runs"
    for ((i = 0; i < RUNS; ++i)); do
        ( "$@" >/dev/null 2>&1; times ) | tail -1 | sed 's/m/ /g; s/s//g' |
            awk '{print $1 * 60 + $2 + $3 * 60 + $4}' >>"$WORK/runs"
    done
    sort -n "$WORK/runs" | awk '{t[NR] = $1} END {print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2}'
}
sub() { awk "BEGIN{d = $1 - $2; if (d < 0.001) d = 0.001; printf \"%.3f\", d}"; }
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load average before: $(load)"
IM="convert -limit thread 1"
im_read=$(cpu $IM "$IN" null:)
our_read=$(cpu "$CLI" "$IN")
copy=$(sub "$(cpu "$CLI" "$IN" --crop)" "$our_read")

row() {  # name, our cli steps, ImageMagick options
    name=$1; ours=$2; im=$3
    o=$(sub "$(cpu "$CLI" "$IN" $ours)" "$our_read")
    m=$(sub "$(cpu $IM "$IN" $im null:)" "$im_read")
    printf "%-24s %8s %8s %9s %8s\n" "$name" "$o" "$m" "$(ratio "$o" "$copy")" "$(ratio "$o" "$m")"
}

echo "CPU seconds, median of $RUNS, input read subtracted (6000 x 4000, 24-bit)"
echo "plain copy (--crop): $copy; plain read: ours $our_read, ImageMagick $im_read"
printf "%-24s %8s %8s %9s %8s\n" operation ours magick ours/copy ours/IM
row "negative" "--negative" "-negate"
row "grayscale" "--grayscale" "-colorspace Gray"
row "threshold 128" "--threshold 128" "-colorspace Gray -threshold 50%"
row "threshold auto" "--threshold auto" "-colorspace Gray -threshold 50%"
row "ordered dither" "--dither" "-colorspace Gray -ordered-dither o8x8"
row "reduce to 16 colours" "--reduce-colors 16" "-colors 16 +dither"
row "reduce to 256 colours" "--reduce-colors 256" "-colors 256 +dither"
echo "load average after: $(load)"

echo
echo "The operations alone (Google Benchmark, CPU time, against a plain copy):"
"$BUILD/bench/bench_colour" --benchmark_repetitions=1 2>/dev/null | grep '^BM_'
