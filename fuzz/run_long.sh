#!/bin/bash
# The long fuzzing runs: every fuzz_* target in BUILD_DIR until it has used
# SECONDS of CPU time (default 600), seeded from and merged back into fuzz/corpus/<target>
# (minimised: only inputs that add coverage are kept). Prints, per target,
# the CPU seconds used, the executions, the coverage and what was found;
# findings are left in WORK_DIR/<target>/ for fixtures. The CPU time is
# counted, not the wall time, so that a busy machine gives each target the
# same work; libFuzzer's own clock (and its -timeout) is wall time, so the
# target runs in slices and its corpus carries over between them.
# usage: fuzz/run_long.sh BUILD_DIR [SECONDS] [WORK_DIR] [TARGET...]
set -u
build=${1:?usage: run_long.sh BUILD_DIR [SECONDS] [WORK_DIR] [TARGET...]}
seconds=${2:-600}
work=${3:-$(mktemp -d)}
shift $(( $# < 3 ? $# : 3 ))
top=$(cd "$(dirname "$0")/.." && pwd)
if (($#)); then targets=("$@"); else mapfile -t targets < <(find "$build" -type f -name 'fuzz_*' -perm -u+x ! -name '*.*' -printf '%f\n' | sort); fi
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}
printf '%-16s %8s %12s %8s %8s %s\n' target "CPU s" executions cov corpus found
for name in "${targets[@]}"; do
    execs=0
    bin=$(find "$build" -type f -name "$name" -perm -u+x | head -1)
    dir=$work/$name
    mkdir -p "$dir/corpus" "$dir/found" "$top/fuzz/corpus/$name"
    : >"$dir/log"
    used=0
    while ((used < seconds)); do
        # Large enough for a header declaring a huge picture plus some data; the
        # memory limit catches a decoder that allocates far beyond its input.
        status=0
        /usr/bin/time -o "$dir/time" -f "%U %S" "$bin" -max_total_time=$((seconds - used < 120 ? seconds - used : 120)) \
            -max_len=65536 -rss_limit_mb=1536 -malloc_limit_mb=1024 -timeout=30 -print_final_stats=1 \
            -artifact_prefix="$dir/found/" "$dir/corpus" "$top/fuzz/corpus/$name" >>"$dir/log" 2>&1 || status=1
        slice=$(awk 'END {printf "%.0f", $1 + $2}' "$dir/time")
        used=$((used + (slice > 0 ? slice : 1)))
        execs=$((${execs:-0} + $(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log" | tail -1 | awk '{print $2}')))
        ((status == 0)) || break  # a finding: fix it before fuzzing on
    done
    # Minimise: the kept corpus becomes what covers everything seen.
    rm -rf "$dir/merged" && mkdir -p "$dir/merged"
    "$bin" -merge=1 -max_len=65536 -rss_limit_mb=1536 -timeout=30 "$dir/merged" "$top/fuzz/corpus/$name" "$dir/corpus" >"$dir/merge.log" 2>&1 &&
        rm -rf "$top/fuzz/corpus/$name" && mv "$dir/merged" "$top/fuzz/corpus/$name"
    cpu=$used
    cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | awk '{print $2}')
    found=$(find "$dir/found" -type f | wc -l)
    printf '%-16s %8s %12s %8s %8s %s\n' "$name" "$cpu" "${execs:-?}" "${cov:-?}" "$(ls "$top/fuzz/corpus/$name" | wc -l)" "$found"
done
