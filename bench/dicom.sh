#!/usr/bin/env bash
# DICOM speed figures (bench/README.md, "DICOM: compressed files
# and window/level"):
#  1. a 512 x 512 JPEG-lossless (process 14, SV1) CT slice opened by
#     `vistranel-cli FILE --info` against `gdcmconv --raw` (and `dcmdjpeg`)
#     decompressing the same file; goal at most 1.0 x;
#  2. re-windowing a 4096 x 4096 16-bit picture (bench_dicom's BM_Rewindow);
#     goal under 30 ms.
# Usage: bench/dicom.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-15}
work=/tmp/vtl-bench/dicom
mkdir -p "$work"

cmake --build "$build" --target vistranel-cli bench_dicom >/dev/null
cli=$(find "$build" -name vistranel-cli -type f -perm -u+x | head -1)

python3 "$top/tests/dicom/fixtures/write_source.py" "$work" 512
if command -v dcmcjpeg >/dev/null; then
  dcmcjpeg +e1 "$work/ct512.dcm" "$work/ct512_jpegll.dcm"
else
  gdcmconv --jpeg "$work/ct512.dcm" "$work/ct512_jpegll.dcm"
fi

# Best CPU time (user + system) and best wall time of RUNS runs of a command.
python3 - "$runs" "$cli" "$work" <<'PY'
import os, resource, subprocess, sys, time
runs, cli, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = work + "/ct512_jpegll.dcm"
def best(cmd):
    cpu, wall = [], []
    for _ in range(runs):
        r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall.append(time.perf_counter() - t0)
        r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu.append(r1.ru_utime - r0.ru_utime + r1.ru_stime - r0.ru_stime)
    return min(cpu) * 1000, min(wall) * 1000
# Whole commands, and the same less each program's start-up (`--help` /
# `--version`): vistranel-cli loads every codec library and the operation
# registry before it reads anything, which is no part of opening DICOM.
ours = best([cli, src, "--info"])
ours_start = best([cli, "--help"])
tools = [("gdcmconv --raw", ["gdcmconv", "--raw", src, work + "/raw_gdcm.dcm"], ["gdcmconv", "--version"])]
if subprocess.run(["sh", "-c", "command -v dcmdjpeg"], stdout=subprocess.DEVNULL).returncode == 0:
    tools.append(("dcmdjpeg", ["dcmdjpeg", src, work + "/raw_dcmtk.dcm"], ["dcmdjpeg", "--version"]))
print("| command | CPU ms | wall ms | start-up CPU ms | net CPU ms | ratio whole | ratio net |")
print("|---|---|---|---|---|---|---|")
print("| vistranel-cli FILE --info | %.1f | %.1f | %.1f | %.1f | | |" % (ours[0], ours[1], ours_start[0], ours[0] - ours_start[0]))
for name, cmd, start in tools:
    t = best(cmd)
    st = best(start)
    print("| %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |" % (name, t[0], t[1], st[0], t[0] - st[0], ours[0] / t[0],
                                                                 (ours[0] - ours_start[0]) / (t[0] - st[0])))
PY

bench=$(find "$build" -name bench_dicom -type f -perm -u+x | head -1)
"$bench" --benchmark_filter='BM_Rewindow' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
