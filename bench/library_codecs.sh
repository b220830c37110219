#!/usr/bin/env bash
# JPEG, PNG and TIFF-LZW decoding and encoding of one 6000 x 4000 photo-like
# picture: our codecs (bench_library_codecs, in memory) beside ImageMagick's
# convert on one thread. The goal is at most 1.1 times ImageMagick's time.
#
#   bench/library_codecs.sh [BUILD_DIR]     (default: build-bench beside this folder)
#
# The input is made once into $VTL_BENCH_DIR (default /tmp/vtl-bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-bench}
dir=${VTL_BENCH_DIR:-/tmp/vtl-bench}
runs=${VTL_BENCH_RUNS:-3}
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
mkdir -p "$dir"
im() { convert -limit thread 1 "$@"; }

if [ ! -s "$dir/photo.ppm" ]; then
    echo "making the 6000 x 4000 input (plasma, blur and noise; takes a while)..." >&2
    im -size 6000x4000 -seed 42 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian -depth 8 "$dir/photo.ppm"
fi
# Same settings on both sides: JPEG quality 80 with 4:2:0, zlib level 6 with
# adaptive filters (ImageMagick's PNG quality 65), TIFF LZW without predictor.
[ -s "$dir/photo.mpc" ] || im "$dir/photo.ppm" "$dir/photo.mpc"
[ -s "$dir/photo.jpg" ] || im "$dir/photo.mpc" -quality 80 -sampling-factor 2x2 "$dir/photo.jpg"
[ -s "$dir/photo.png" ] || im "$dir/photo.mpc" -quality 65 "$dir/photo.png"
[ -s "$dir/photo.tif" ] || im "$dir/photo.mpc" -compress lzw "$dir/photo.tif"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_BENCH=ON -DVTL_GUI=OFF -DVTL_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_library_codecs >/dev/null

ours=$(VTL_BENCH_PHOTO="$dir/photo" "$build/bench/bench_library_codecs" --benchmark_format=csv \
       --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null | grep '_median"' || true)

# Best of $runs: CPU milliseconds (user + system) of one ImageMagick command.
# CPU time rather than wall-clock, since the machine may be shared; both
# sides run on one thread.
best_ms() {
    local best="" out ms
    for _ in $(seq "$runs"); do
        out=$( { TIMEFORMAT='%3U %3S'; time im "$@" 2>/dev/null; } 2>&1 )
        ms=$(echo "$out" | awk '{ printf "%d", ($1 + $2) * 1000 }')
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
# Start-up and loading the pixel cache, taken off every ImageMagick figure.
base=$(best_ms "$dir/photo.mpc" null:)

# Our median CPU milliseconds for one benchmark ("decode/jpeg").
ours_ms() { echo "$ours" | awk -F, -v n="\"$1/$2_median\"" '$1 == n { printf "%.0f", $4 }'; }

printf "%-10s %-7s %10s %14s %7s\n" format step "ours ms" "ImageMagick ms" ratio
row() {  # format step our-name our-step imagemagick-args...
    local fmt=$1 step=$2 name=$3 which=$4; shift 4
    local theirs mine
    theirs=$(( $(best_ms "$@") - base ))
    mine=$(ours_ms "$which" "$name")
    if [ -z "$mine" ]; then mine=NA; fi
    awk -v f="$fmt" -v s="$step" -v m="$mine" -v t="$theirs" \
        'BEGIN { r = (m == "NA" || t <= 0) ? "NA" : sprintf("%.2f", m / t); printf "%-10s %-7s %10s %14d %7s\n", f, s, m, t, r }'
}
row jpeg     decode jpeg     decode "$dir/photo.jpg" null:
row jpeg     encode jpeg     encode "$dir/photo.mpc" -quality 80 -sampling-factor 2x2 "$dir/out.jpg"
row png      decode png      decode "$dir/photo.png" null:
row png      encode png      encode "$dir/photo.mpc" -quality 65 "$dir/out.png"
row tiff-lzw decode tiff_lzw decode "$dir/photo.tif" null:
row tiff-lzw encode tiff_lzw encode "$dir/photo.mpc" -compress lzw "$dir/out.tif"
echo "CPU milliseconds. Ours: median of $runs in memory. ImageMagick: best of $runs, less ${base} ms for start-up and loading its pixel cache." >&2
rm -f "$dir/out.jpg" "$dir/out.png" "$dir/out.tif"
