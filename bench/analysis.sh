#!/bin/sh
# The analysing steps as whole commands beside their peers, one thread each:
#   histogram and colour count of 6000 x 4000 against a plain copy of the same
#   picture by our own command (goal: under 2 x);
#   edge detection of 2000 x 1500 against ImageMagick's Canny detector
#   (goal: at most 0.5 x).
# Times are CPU seconds (user + system); each figure is the median of five runs
# and the ratios are ratios of medians. The load average is printed with them.
#
# usage: bench/analysis.sh [BUILD_DIR]     (default: build-bench; an existing
#        build directory is built as it is configured)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
fi
cmake --build "$BUILD" --target vistranel-cli -j2 >/dev/null
CLI=$BUILD/src/cli/vistranel-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BIG=$WORK/big.ppm
SMALL=$WORK/small.ppm
# Photo-like: a smooth gradient with noise (many colours); and a blurred plasma
# with edges at every scale for the detectors.
convert -size 6000x4000 gradient:red-blue -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 "$BIG"
convert -seed 5 -size 2000x1500 plasma:fractal -blur 0x2 -depth 8 "$SMALL"
export OMP_NUM_THREADS=1

# Median CPU time of five runs of the command, in seconds.
cpu() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$WORK/time" -f "%U %S" "$@" >/dev/null 2>&1
        tail -1 "$WORK/time" | awk '{print $1 + $2}'
    done | sort -n | sed -n 3p
}
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
copy=$(cpu "$CLI" "$BIG" -o "$WORK/copy.ppm")
hist=$(cpu "$CLI" "$BIG" --histogram)
count=$(cpu "$CLI" "$BIG" --count-colors)
echo "6000 x 4000, CPU seconds (median of 5)"
printf "%-34s %8s %8s %8s\n" command ours peer ratio
printf "%-34s %8s %8s %8s\n" "plain copy (-o copy.ppm)" "$copy" "" ""
printf "%-34s %8s %8s %8s\n" "--histogram" "$hist" "$copy" "$(ratio "$hist" "$copy")"
printf "%-34s %8s %8s %8s\n" "--count-colors" "$count" "$copy" "$(ratio "$count" "$copy")"

edges=$(cpu "$CLI" "$SMALL" --edges -o "$WORK/ours.pbm")
canny=$(cpu convert -limit thread 1 "$SMALL" -canny 0x1+10%+30% "$WORK/im.pbm")
echo "2000 x 1500, CPU seconds (median of 5), read and write included on both sides"
printf "%-34s %8s %8s %8s\n" "--edges / convert -canny 0x1+10%+30%" "$edges" "$canny" "$(ratio "$edges" "$canny")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
