#!/bin/sh
# Geometry of the image processor side by side with ImageMagick and vips, one
# thread each, on the same 6000 x 4000 picture. Times are CPU seconds (user +
# system, best of three) so that a busy machine does not blur the comparison;
# the time to read the input (each tool's plain read) is subtracted.
#
# usage: bench/imageproc.sh [BUILD_DIR]     (default: build-bench)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_BENCH=ON -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
cmake --build "$BUILD" --target bench_imageproc vistranel-cli -j2 >/dev/null
CLI=$BUILD/src/cli/vistranel-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in.ppm
convert -size 6000x4000 gradient:red-blue -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 "$IN"
VIPS_CONCURRENCY=1 vips copy "$IN" "$WORK/in.v"
export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1

# Best CPU time of three runs of the command, in seconds.
cpu() {
    best=""
    for _ in 1 2 3; do
        /usr/bin/time -o "$WORK/time" -f "%U %S" "$@" >/dev/null 2>&1
        t=$(tail -1 "$WORK/time" | awk '{print $1 + $2}')
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
sub() { awk "BEGIN{d = $1 - $2; if (d < 0.001) d = 0.001; printf \"%.3f\", d}"; }
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

IM="convert -limit thread 1"
im_read=$(cpu $IM "$IN" null:)
vips_read=$(cpu vips copy "$WORK/in.v" "$WORK/out.v")
our_read=$(cpu "$CLI" "$IN")

row() {  # name, our cli steps, ImageMagick options, vips command (after "vips")
    name=$1; ours=$2; im=$3; vp=$4
    o=$(sub "$(cpu "$CLI" "$IN" $ours)" "$our_read")
    m=$(sub "$(cpu $IM "$IN" $im null:)" "$im_read")
    v=$(sub "$(cpu vips $vp)" "$vips_read")
    printf "%-28s %9s %9s %9s %8s\n" "$name" "$o" "$m" "$v" "$(ratio "$o" "$m")"
}

echo "CPU seconds, input read subtracted (6000 x 4000, 24-bit)"
printf "%-28s %9s %9s %9s %8s\n" operation ours magick vips ours/IM
row "Lanczos3 to 50 %" "--resample 3000,2000,Lanczos3" "-filter Lanczos -resize 50%" \
    "resize $WORK/in.v $WORK/out.v 0.5 --kernel lanczos3"
row "Mitchell to 3000 x 2000" "--resample 3000,2000,Mitchell" "-filter Mitchell -resize 3000x2000!" \
    "resize $WORK/in.v $WORK/out.v 0.5 --kernel mitchell"
row "rotate 20" "--rotate 20" "-rotate 20" "rotate $WORK/in.v $WORK/out.v 20"
row "rotate 20, interpolated" "--rotate 20,interpolate" "-rotate 20" "rotate $WORK/in.v $WORK/out.v 20"
row "flip horizontal" "--flip h" "-flop" "flip $WORK/in.v $WORK/out.v horizontal"
row "flip vertical" "--flip v" "-flip" "flip $WORK/in.v $WORK/out.v vertical"

echo
echo "The operations alone (Google Benchmark, CPU time; flips against a plain copy):"
"$BUILD/bench/bench_imageproc" --benchmark_repetitions=1 2>/dev/null | grep '^BM_'
