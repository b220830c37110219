#!/bin/bash
# The pages of the effects dialog side by side with the nearest ImageMagick
# command, one thread each. Whole commands on the same 6000 x 4000 picture
# (`vistranel-cli in.ppm --effect PAGE,... -o out.ppm` against
# `convert -limit thread 1 in.ppm OPTIONS out.ppm`); the FFT page on
# 2048 x 2048 against -fft. Times are CPU seconds (user + system of
# /usr/bin/time), the median of RUNS runs, and the ratio of the medians. Pages
# the build does not have yet are skipped.
#
# Then the preview: each page on a 1920 x 1080 picture, the plain copy of it
# (read and write, no page) subtracted, in milliseconds.
#
# usage: bench/effects.sh [BUILD_DIR] [RUNS]     (default: build-bench, 5)
set -eu -o pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
RUNS=${2:-5}
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
cmake --build "$BUILD" --target vistranel-cli -j2 >/dev/null
CLI=$BUILD/src/cli/vistranel-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in.ppm
SMALL=$WORK/small.ppm
SQUARE=$WORK/square.ppm
convert -size 6000x4000 gradient:red-blue -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 "$IN"
convert "$IN" -resize 1920x1080! "$SMALL"
convert "$IN" -resize 2048x2048! "$SQUARE"
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1

# Median CPU time of RUNS runs of the command, in seconds.
cpu() {
    : >"$WORK/runs"
    for ((i = 0; i < RUNS; ++i)); do
        /usr/bin/time -o "$WORK/time" -f "%U %S" "$@" >/dev/null 2>&1
        tail -1 "$WORK/time" | awk '{print $1 + $2}' >>"$WORK/runs"
    done
    sort -n "$WORK/runs" | awk '{t[NR] = $1} END {print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2}'
}
ratio() { awk "BEGIN{printf \"%.2f\", $1 / ($2 > 0 ? $2 : 0.001)}"; }
ms() { awk "BEGIN{d = ($1 - $2) * 1000; if (d < 0) d = 0; printf \"%.0f\", d}"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# Whether the build has the page (a page not yet merged is an unknown page).
has() { "$CLI" "$SMALL" --effect "$1" --info >/dev/null 2>&1; }

IM="convert -limit thread 1"
echo "load average before: $(load)"
echo "CPU seconds, median of $RUNS, whole commands with PPM in and out (6000 x 4000, 24-bit; fft 2048 x 2048)"
printf "%-34s %8s %8s %8s  %s\n" page ours magick ours/IM "ImageMagick options"

row() {  # input, our --effect argument, ImageMagick options
    local in=$1 ours=$2 im=$3
    if ! has "${ours%%,*}"; then
        printf "%-34s %s\n" "$ours" "(page not in this build: skipped)"
        return
    fi
    local o m
    o=$(cpu "$CLI" "$in" --effect "$ours" -o "$WORK/out.ppm")
    m=$(cpu $IM "$in" $im "$WORK/out.ppm")
    printf "%-34s %8s %8s %8s  %s\n" "$ours" "$o" "$m" "$(ratio "$o" "$m")" "$im"
}

row "$IN" "contrast,contrast=20,brightness=10" "-brightness-contrast 10x20"
row "$IN" "hsv,hue=20,saturation=10,value=5" "-define modulate:colorspace=HSB -modulate 105,110,111"
row "$IN" "hsl,hue=20,saturation=10,luminosity=5" "-modulate 105,110,111"
row "$IN" "rgb,red=25,green=-12,blue=5" "-channel R -evaluate add 10% -channel G -evaluate subtract 5% -channel B -evaluate add 2% +channel"
row "$IN" "filter,preset=Blur" "-define convolve:scale=! -morphology Convolve 3x3:1,1,1,1,1,1,1,1,1"
row "$IN" "filter,preset=High Pass 1" "-morphology Convolve 3x3:0,-1,0,-1,5,-1,0,-1,0"
row "$IN" "equalize,equalize=1" "-equalize"
row "$IN" "equalize,low=20:20:20,range-high=200:200:200" "-level 8%,78%"
row "$IN" "morph,filter=maximum,size=1" "-morphology Dilate Square:1"
row "$IN" "morph,filter=opening,size=1" "-morphology Open Square:1"
row "$IN" "morph,filter=maximum,size=5" "-morphology Dilate Square:5"
row "$IN" "rotate,angle=20" "-background white -rotate -20"
row "$IN" "bump,quantity=30" "-shade 135x30"
row "$IN" "lens,refraction=7" "-distort Barrel 0.0,0.0,0.5,0.5"
row "$IN" "wave,amplitude=10,wavelength=20" "-wave 10x40"
row "$SQUARE" "fft,gray=1" "-colorspace Gray -fft -delete 1"
echo "load average after: $(load)"

echo
echo "Preview: each page on 1920 x 1080, the plain copy subtracted, CPU ms (median of $RUNS)"
copy=$(cpu "$CLI" "$SMALL" -o "$WORK/out.ppm")
echo "plain copy: $(ms "$copy" 0) ms"
for page in "contrast,contrast=20,brightness=10" "hsv,hue=20,saturation=10,value=5" \
    "hsl,hue=20,saturation=10,luminosity=5" "rgb,red=25,green=-12,blue=5" "filter,preset=Blur" \
    "equalize,equalize=1" "morph,filter=maximum,size=1" "morph,filter=closing,size=1" "rotate,angle=20" \
    "bump,quantity=30" "lens,refraction=7" "wave,amplitude=10,wavelength=20"; do
    if ! has "${page%%,*}"; then continue; fi
    printf "%-34s %6s ms\n" "$page" "$(ms "$(cpu "$CLI" "$SMALL" --effect "$page" -o "$WORK/out.ppm")" "$copy")"
done
echo "load average at the end: $(load)"
