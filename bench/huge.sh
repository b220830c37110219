#!/bin/bash
# A 30000 x 30000 24-bit picture (2.5 GiB) opened, rotated, resampled and
# saved by whole commands, its pixels in the file-mapped store. For each
# command: wall and CPU seconds, the peak resident memory, and the peak of
# its anonymous part (heap and stacks: what is not the pictures' own file
# mappings), sampled from /proc every 0.1 s. The goal: anonymous memory under
# 1 GiB whatever the picture's size.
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

# Runs the command, sampling its memory; prints wall s, CPU s, peak RSS MiB, peak anonymous MiB.
measure() {
    /usr/bin/time -o "$WORK/time" -f "%e %U %S" "$@" >/dev/null 2>"$WORK/err" &
    local pid=$! peak=0 anon=0 child
    while kill -0 "$pid" 2>/dev/null; do
        child=$(pgrep -P "$pid" | head -1 || true)
        if [ -n "$child" ] && [ -r "/proc/$child/status" ]; then
            read -r r a < <(awk '/^VmRSS/ {r = $2} /^RssAnon/ {a = $2} END {print r + 0, a + 0}' "/proc/$child/status" 2>/dev/null || echo "0 0")
            ((r > peak)) && peak=$r
            ((a > anon)) && anon=$a
        fi
        sleep 0.1
    done
    if ! wait "$pid"; then
        echo "failed: $*" >&2
        cat "$WORK/err" >&2
        return 1
    fi
    awk -v p="$peak" -v a="$anon" '{printf "%8.1f %8.1f %10d %10d\n", $1, $2 + $3, p / 1024, a / 1024}' "$WORK/time"
}

echo "$SIDE x $SIDE, 24-bit; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8s %8s %10s %10s\n' "command" "wall s" "CPU s" "RSS MiB" "anon MiB"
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
