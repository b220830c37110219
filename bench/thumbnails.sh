#!/usr/bin/env bash
# The image browser's thumbnails of a folder of 300 JPEGs of 1600 x 1200:
# our loader (bench_thumbnails, 5 threads, all cells wanted in order) beside
# vipsthumbnail --size 100x100 on the same folder with the same number of
# threads (VIPS_CONCURRENCY). Goals: all loaded in less time than
# vipsthumbnail; memory under 200 MB; the first screen (96 cells) in under 0.5 s.
#
#   bench/thumbnails.sh [BUILD_DIR] [RUNS]     (default: build-bench beside this folder, 5 runs)
#
# The folder is made once into $VTL_BENCH_DIR/thumbs300 (default /tmp/vtl-bench):
# six different photo-like pictures, fifty copies each (decoding cost does not
# depend on the copy; the page cache holds the folder for both tools alike).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-${VTL_BENCH_RUNS:-5}}
dir=${VTL_BENCH_DIR:-/tmp/vtl-bench}
threads=5
folder=$dir/thumbs300
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail (libvips-tools) is needed" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }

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

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_BENCH=ON -DVTL_GUI=OFF -DVTL_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_thumbnails >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Wall seconds, CPU seconds and peak resident MB of one command.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$out/time" "$@" >"$out/stdout" 2>/dev/null
    awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$out/time"
}
cat "$folder"/*.jpg >/dev/null  # both tools start from a warm page cache

ours_wall=() ours_cpu=() ours_mb=() first=() vips_wall=() vips_cpu=() vips_mb=()
for _ in $(seq "$runs"); do
    read -r w c mb < <(measure "$build/bench/bench_thumbnails" "$folder" "$threads" 100 96)
    ours_wall+=("$w"); ours_cpu+=("$c"); ours_mb+=("$mb")
    first+=("$(sed -n 's/.*first_screen_ms=\([0-9.]*\).*/\1/p' "$out/stdout")")
    rm -rf "$out/vips" && mkdir -p "$out/vips"
    read -r w c mb < <(VIPS_CONCURRENCY=$threads measure vipsthumbnail --size 100x100 -o "$out/vips/%s.jpg" "$folder"/*.jpg)
    vips_wall+=("$w"); vips_cpu+=("$c"); vips_mb+=("$mb")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

mw=$(median "${ours_wall[@]}"); mc=$(median "${ours_cpu[@]}"); mm=$(median "${ours_mb[@]}")
vw=$(median "${vips_wall[@]}"); vc=$(median "${vips_cpu[@]}"); vm=$(median "${vips_mb[@]}")
mf=$(median "${first[@]}")
printf "%-16s %8s %8s %8s %14s\n" tool "wall s" "CPU s" "peak MB" "first screen"
printf "%-16s %8s %8s %8s %11s ms\n" "ours" "$mw" "$mc" "$mm" "$mf"
printf "%-16s %8s %8s %8s %14s\n" "vipsthumbnail" "$vw" "$vc" "$vm" "-"
awk -v a="$mw" -v b="$vw" -v c="$mc" -v d="$vc" \
    'BEGIN { printf "ratio ours / vipsthumbnail: wall %.2f, CPU %.2f\n", a / b, c / d }'
echo "medians of $runs runs, $threads threads each, 300 files; load average: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
