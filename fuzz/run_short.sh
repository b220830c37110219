#!/bin/sh
# Runs every fuzz_* target already built in BUILD_DIR for SECONDS each (default
# 10), for CI. Builds nothing. With SEED_DIR, a folder SEED_DIR/<target> seeds
# that target's corpus. Exits non-zero when a target finds a fault.
# Usage: fuzz/run_short.sh BUILD_DIR [SECONDS] [SEED_DIR]
set -eu
build=${1:?usage: run_short.sh BUILD_DIR [SECONDS] [SEED_DIR]}
seconds=${2:-10}
seeds=${3:-}
targets=$(find "$build" -type f -name 'fuzz_*' -perm -u+x ! -name '*.*' | sort)
if [ -z "$targets" ]; then
    echo "no fuzz_* targets in $build (configure with CC=clang CXX=clang++ -DVTL_FUZZ=ON)" >&2
    exit 1
fi
# Allocations that system libraries keep for the life of the process (fontconfig
# behind the metafile players' text) are not leaks of ours.
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/scripts/lsan.supp:print_suppressions=0}
export LSAN_OPTIONS
status=0
for target in $targets; do
    name=$(basename "$target")
    corpus=$(mktemp -d)
    artifacts=$(mktemp -d)
    set -- "$corpus"
    if [ -n "$seeds" ] && [ -d "$seeds/$name" ]; then set -- "$corpus" "$seeds/$name"; fi
    echo "== $name: ${seconds}s"
    # Pictures are allowed to be large; the limits only stop runaway inputs.
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" >"$artifacts/log" 2>&1; then
        echo "!! $name found a fault; input and log in $artifacts" >&2
        tail -n 30 "$artifacts/log" >&2
        status=1
    else
        grep -E 'stat::number_of_executed_units|cov:' "$artifacts/log" | tail -n 2
        rm -rf "$artifacts"
    fi
    rm -rf "$corpus"
done
exit $status
