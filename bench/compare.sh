#!/usr/bin/env bash
# Whole commands side by side: vistranel-cli, libvips, ImageMagick (one thread
# and its default) and GraphicsMagick on the same inputs, for every operation
# that has a peer, at one thread and at every core. Each command runs RUNS
# times (a command that takes over 10 s once); the table shows the medians of
# wall time, CPU time (user + system) and peak resident memory, and our ratios
# to libvips and to ImageMagick at the same thread count. On a shared, loaded
# machine wall time mostly measures the load; CPU time is the steadier figure.
#
#   bench/compare.sh [BUILD_DIR] [RUNS] [FILTER]
#
# BUILD_DIR defaults to build-bench beside this folder (configured Release);
# RUNS to 5; FILTER, when given, keeps the rows whose name contains it.
# Peers: apt-get install libvips-tools imagemagick graphicsmagick; a missing
# peer leaves its column as "-". The inputs are made once into
# $VTL_BENCH_DIR (default /tmp/vtl-bench): a 6000 x 4000 photo-like PPM, its
# JPEG, and the folder of 300 JPEGs of bench/thumbnails.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-${VTL_BENCH_RUNS:-5}}
filter=${3:-}
dir=${VTL_BENCH_DIR:-/tmp/vtl-bench}
all=$(nproc)
command -v vips >/dev/null || { echo "vips (libvips-tools) is needed" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
have_gm=0
command -v gm >/dev/null && have_gm=1

if [ ! -x "$build/src/cli/vistranel-cli" ] || [ -z "${VTL_NO_BUILD:-}" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_BENCH=OFF -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
    cmake --build "$build" --target vistranel-cli -j2 >/dev/null
fi
cli=$build/src/cli/vistranel-cli

mkdir -p "$dir"
in=$dir/photo6000.ppm
jpg=$dir/photo6000.jpg
if [ ! -s "$in" ]; then
    convert -size 6000x4000 gradient:red-blue -seed 3 -attenuate 0.3 +noise Gaussian -depth 8 "$in"
fi
[ -s "$jpg" ] || convert "$in" -quality 90 "$jpg"
folder=$dir/thumbs300
if [ "$(ls "$folder" 2>/dev/null | wc -l)" -ne 300 ]; then
    echo "making 300 JPEGs of 1600 x 1200..." >&2
    rm -rf "$folder" && mkdir -p "$folder"
    for s in 1 2 3 4 5 6; do
        convert -limit thread 1 -size 1600x1200 -seed "$s" plasma:fractal -blur 0x1 -attenuate 0.3 +noise Gaussian \
            -quality 85 "$folder/base$s.jpg"
        for c in $(seq -w 1 50); do cp "$folder/base$s.jpg" "$folder/p$s-$c.jpg"; done
        rm "$folder/base$s.jpg"
    done
fi
cat "$in" "$jpg" "$folder"/*.jpg >/dev/null  # every tool starts from a warm page cache

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# "wall_s cpu_s peak_MB", medians of $runs runs of the command (run by sh -c,
# so the command may set variables and use globs).
measure() {
    local walls=() cpus=() mems=()
    for _ in $(seq "$runs"); do
        rm -rf "$out" && mkdir -p "$out"
        /usr/bin/time -f '%e %U %S %M' -o "$work/time" sh -c "$1" >/dev/null 2>"$work/err" ||
            { echo "failed: $1" >&2; tail -3 "$work/err" >&2; echo "- - -"; return; }
        read -r w u s m < <(tail -1 "$work/time")
        walls+=("$w"); cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')"); mems+=("$m")
        awk -v w="$w" 'BEGIN { exit !(w > 10) }' && break
    done
    echo "$(median "${walls[@]}") $(median "${cpus[@]}") $(awk -v k="$(median "${mems[@]}")" 'BEGIN { printf "%.0f", k / 1024 }')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

header() {
    printf "%-22s %3s | %-16s | %-16s | %-11s | %-11s | %s\n" "" "" "ours" "vips" "ImageMagick" "GraphicsMagick" \
        "ours / vips, ours / IM"
    printf "%-22s %3s | %5s %5s %4s | %5s %5s %4s | %5s %5s | %5s %5s | %5s %5s %5s %5s\n" operation thr wall cpu MB \
        wall cpu MB wall cpu wall cpu wall cpu MB cpu/IM
}
line() {  # name threads, then the four measures
    local name=$1 t=$2 o=($3) v=($4) i=($5) g=($6)
    printf "%-22s %3s | %5s %5s %4s | %5s %5s %4s | %5s %5s | %5s %5s | %5s %5s %5s %5s\n" "$name" "$t" \
        "${o[0]}" "${o[1]}" "${o[2]}" "${v[0]}" "${v[1]}" "${v[2]}" "${i[0]}" "${i[1]}" "${g[0]}" "${g[1]}" \
        "$(ratio "${o[0]}" "${v[0]}")" "$(ratio "${o[1]}" "${v[1]}")" "$(ratio "${o[2]}" "${v[2]}")" \
        "$(ratio "${o[1]}" "${i[1]}")"
}
header
# name, our steps (after the input), vips command, ImageMagick options, input file, output extension
row() {
    local name=$1 ours=$2 vp=$3 im=$4 src=$5 ext=$6
    [ -n "$filter" ] && [[ $name != *"$filter"* ]] && return
    for t in 1 "$all"; do
        local imlimit="" o v i g="- - -"
        [ "$t" = 1 ] && imlimit="-limit thread 1"
        o=$(measure "$cli --jobs $t $src $ours -o $out/o.$ext")
        v=$(measure "VIPS_CONCURRENCY=$t vips $vp")
        i=$(measure "convert $imlimit $src $im $out/i.$ext")
        [ $have_gm = 1 ] && g=$(measure "OMP_NUM_THREADS=$t gm convert $src $im $out/g.$ext")
        line "$name" "$t" "$o" "$v" "$i" "$g"
    done
}

row "Lanczos3 to 50 %" "--resample 3000,2000,Lanczos3" "resize $in $out/v.ppm 0.5 --kernel lanczos3" \
    "-filter Lanczos -resize 50%" "$in" ppm
row "Mitchell to 50 %" "--resample 3000,2000,Mitchell" "resize $in $out/v.ppm 0.5 --kernel mitchell" \
    "-filter Mitchell -resize 50%" "$in" ppm
row "rotate 20" "--rotate 20" "rotate $in $out/v.ppm 20 --interpolate nearest" "-filter Point -rotate 20" "$in" ppm
row "rotate 20 interpolated" "--rotate 20,interpolate" "rotate $in $out/v.ppm 20 --interpolate bilinear" \
    "-rotate 20" "$in" ppm
row "flip horizontal" "--flip h" "flip $in $out/v.ppm horizontal" "-flop" "$in" ppm
row "flip vertical" "--flip v" "flip $in $out/v.ppm vertical" "-flip" "$in" ppm
row "negative" "--negative" "invert $in $out/v.ppm" "-negate" "$in" ppm
row "JPEG decode" "" "copy $jpg $out/v.ppm" "" "$jpg" ppm
row "JPEG encode (q 80)" "--param jpeg.quality=80" "copy $in $out/v.jpg[Q=80]" "-quality 80" "$in" jpg
row "TIFF LZW encode" "--param tiff.compression=lzw" "copy $in $out/v.tif[compression=lzw]" "-compress LZW" "$in" tif

# The folder of 300 JPEGs to thumbnails fitting 100 x 100.
if [ -z "$filter" ] || [[ "300 thumbnails" == *"$filter"* ]]; then
    for t in 1 "$all"; do
        imlimit="" g="- - -"
        [ "$t" = 1 ] && imlimit="-limit thread 1"
        o=$(measure "$cli --batch $out --jobs $t $folder -- --thumbnail 100 -o .jpg 2>/dev/null")
        v=$(measure "VIPS_CONCURRENCY=$t vipsthumbnail --size 100x100 -o $out/%s.jpg $folder/*.jpg")
        i=$(measure "mogrify $imlimit -path $out -thumbnail 100x100 $folder/*.jpg")
        # gm puts each input's path under -output-directory: the names are given relative.
        [ $have_gm = 1 ] && g=$(measure "cd $folder && OMP_NUM_THREADS=$t gm mogrify -output-directory $out -thumbnail 100x100 *.jpg")
        line "300 thumbnails" "$t" "$o" "$v" "$i" "$g"
    done
fi
echo "seconds and peak MB, medians of $runs runs; $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
