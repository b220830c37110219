#!/bin/bash
# Decoding and encoding of GIF, PCX, Targa, BMP and PNM by our own coders, side
# by side with ImageMagick on one thread, on one 6000 x 4000 photo-like picture
# made here with ImageMagick. Goal: our time at most 1.0x ImageMagick's.
# Both sides are timed end to end as commands (best of 3 CPU times, user +
# system, so that other work on a shared machine does not count): encode =
# read the PPM and write the format; decode = read ImageMagick's file of the
# format. The in-memory coder times follow from Google Benchmark.
# Usage: bench/own_codecs.sh [BUILD_DIR]
#   BUILD_DIR configured with -DVTL_BENCH=ON, holding vistranel-cli and
#   bench_own_codecs (cmake --build BUILD_DIR --target vistranel-cli bench_own_codecs).
set -euo pipefail
build=${1:-build-bench}
cli=$build/src/cli/vistranel-cli
bench=$build/bench/bench_own_codecs
for tool in "$cli" "$bench"; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the 6000 x 4000 picture..."
convert -limit thread 1 -seed 7 -size 6000x4000 plasma:fractal -blur 0x3 \
    -attenuate 0.4 +noise Gaussian -depth 8 "$work/in.ppm"

best() {  # best CPU time (user + system) of three runs, seconds
    local b="" t
    for _ in 1 2 3; do
        /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        t=$(tail -n 1 "$work/time" | awk '{ printf "%.3f", $1 + $2 }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}

printf '%-6s %-7s %9s %9s %7s\n' format step ours_s magick_s ratio
for fmt in gif pcx tga bmp ppm; do
    m_enc=$(best convert -limit thread 1 "$work/in.ppm" "$work/magick.$fmt")
    o_enc=$(best "$cli" "$work/in.ppm" -o "$work/ours.$fmt")
    m_dec=$(best convert -limit thread 1 "$work/magick.$fmt" null:)
    o_dec=$(best "$cli" "$work/magick.$fmt" --info)
    for step in encode decode; do
        if [ $step = encode ]; then o=$o_enc m=$m_enc; else o=$o_dec m=$m_dec; fi
        printf '%-6s %-7s %9s %9s %7s\n' "$fmt" "$step" "$o" "$m" "$(awk -v o="$o" -v m="$m" 'BEGIN { printf "%.2fx", o / m }')"
    done
done

echo
echo "in-memory coder times (Google Benchmark, same picture):"
VTL_BENCH_PICTURE="$work/in.ppm" "$bench" --benchmark_repetitions=1
