#!/bin/bash
# A 30000 x 30000 24-bit picture (2.5 GiB) opened, rotated, resampled and
# saved by whole commands, its pixels in the file-mapped store
# (VTL_MAP_ABOVE_MIB=256: this machine would otherwise keep a 2.5 GiB picture
# in RAM). For each command: wall and CPU seconds, the peak resident memory,
# the peak of what is resident outside the file-mapped stores (pictures and
# the input file's copy), and the peak of the anonymous part (heap and
# stacks), sampled from /proc every 0.2 s. The goal: under 1 GiB resident
# outside the pictures' mappings whatever the picture's size.
#
# usage: bench/huge.sh [BUILD_DIR] [SIDE]     (default: build-bench, 30000)
# Needs about 4 x SIDE^2 x 3 bytes free in $TMPDIR (11 GB for 30000).
set -eu -o pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
SIDE=${2:-30000}
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTL_TESTS=OFF -DVTL_GUI=OFF >/dev/null
cmake --build "$BUILD" --target vistranel-cli -j2 >/dev/null
CLI=$BUILD/src/cli/vistranel-cli

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in.ppm
# A gradient with a grain, written row by row.
python3 - "$IN" "$SIDE" <<'PY'
import sys
path, side = sys.argv[1], int(sys.argv[2])
row = bytes((x * 7 + (x >> 5)) & 0xFF for x in range(3 * side))
with open(path, 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (side, side))
    for y in range(side):
        f.write(row[y % 97:] + row[:y % 97])
PY

# Runs the command, sampling its memory; prints wall s, CPU s, peak RSS MiB,
# peak RSS outside the mapped stores MiB, peak anonymous MiB.
measure() {
    VTL_MAP_ABOVE_MIB=256 /usr/bin/time -o "$WORK/time" -f "%e %U %S" "$@" >/dev/null 2>"$WORK/err" &
    local pid=$! peak=0 other=0 anon=0 child
    while kill -0 "$pid" 2>/dev/null; do
        child=$(pgrep -P "$pid" | head -1 || true)
        if [ -n "$child" ] && [ -r "/proc/$child/smaps" ]; then
            read -r r o a < <(awk '/^[0-9a-f]+-[0-9a-f]+ / {mapped = ($0 ~ /\/vistranel-/)}
                /^Rss:/ {r += $2; if (!mapped) o += $2} /^Anonymous:/ {a += $2}
                END {print r + 0, o + 0, a + 0}' "/proc/$child/smaps" 2>/dev/null || echo "0 0 0")
            ((r > peak)) && peak=$r
            ((o > other)) && other=$o
            ((a > anon)) && anon=$a
        fi
        sleep 0.2
    done
    if ! wait "$pid"; then
        echo "failed: $*" >&2
        cat "$WORK/err" >&2
        return 1
    fi
    awk -v p="$peak" -v o="$other" -v a="$anon" '{printf "%8.1f %8.1f %10d %10d %10d\n", $1, $2 + $3, p / 1024, o / 1024, a / 1024}' "$WORK/time"
}

echo "$SIDE x $SIDE, 24-bit; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8s %8s %10s %10s %10s\n' "command" "wall s" "CPU s" "RSS MiB" "other MiB" "anon MiB"
run() {
    local name=$1
    shift
    printf '%-44s ' "$name"
    measure "$CLI" "$IN" "$@"
    rm -f "$WORK"/out.*
}
run "open, save (PPM)" -o "$WORK/out.ppm"
run "open, save (TIFF LZW)" --param tiff.compression=lzw -o "$WORK/out.tif"
run "open, rotate 20, save" --rotate 20 -o "$WORK/out.ppm"
run "open, rotate 20 interpolated, save" --rotate 20,interpolate -o "$WORK/out.ppm"
run "open, resample 50% Lanczos3, save" --resample $((SIDE / 2)),$((SIDE / 2)),Lanczos3 -o "$WORK/out.ppm"
run "open, flip, negative, save" --flip h --negative -o "$WORK/out.ppm"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
