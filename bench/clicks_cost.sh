#!/usr/bin/env bash
# What a reel's clicks and a large pointer log cost an export, in one run on this machine:
#   - the same short reel exported with the few clicks of its recording, and with ten million
#     clicks added (events.json just under the reader's 128 MiB limit): wall and CPU time of
#     each, and their ratio (goal: at most 2.5), once with the zooms following the pointer and
#     once framing the clicks inside them;
#   - the same reel with a 127 MiB recorder's log (pointer rows at full precision, a click every
#     tenth row): the peak memory of its export against the reel's own (goal: under 2).
# Reading the log is part of each export, and is also timed on its own.
#
# Usage: bench/clicks_cost.sh [seconds]      (default 10)
# FPS sets the frame rate of the recording and the exports (default 30).
# Needs the Release build with benchmarks: `make bench` (the "bench" preset, build/bench).
# BUILD_DIR and WORK_DIR override where the program is found and where the files go.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-10}"
build="${BUILD_DIR:-$here/../build/bench}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-clicks-bench.XXXXXX)}"
fps="${FPS:-30}"

[[ -x "$cli" ]] || { echo "missing $cli: run 'make bench' first" >&2; exit 1; }
source "$here/measure.sh"

# One recording and three reels of it, alike but for their events.json.
base="$work/base"
if [[ ! -f "$base/project.json" ]]; then
  mkdir -p "$base"
  echo "making a ${seconds} s 1920x1080 ${fps} fps recording..."
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=1920x1080:r=${fps}:d=${seconds}" \
    -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$base/raw.mov"
  "$cli" make-reel "$base"
fi
for name in plain clicks log; do
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  ln "$base/raw.mov" "$work/$name/raw.mov"
  cp "$base/project.json" "$base/events.json" "$work/$name/"
done
"$cli" add-clicks "$work/clicks" 10000000
"$cli" grow-log "$work/log" $((127 * 1024 * 1024))
for name in plain clicks log; do
  printf '%-6s ' "$name"; "$cli" load-events "$work/$name"
done

run() {  # run <reel> <zoom choice>: wall, CPU and peak memory of one export
  measure "$work/$1-$2.time" "$cli" export "$work/$1" "$work/$1-$2.mp4" "$fps" 1080 "$2"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for mode in follow frame-clicks; do
  read -r p_wall p_cpu p_mem < <(run plain "$mode")
  read -r c_wall c_cpu c_mem < <(run clicks "$mode")
  echo "$mode: no clicks ${p_wall} s wall, ${p_cpu} s CPU; 1e7 clicks ${c_wall} s wall, ${c_cpu} s CPU;" \
    "ratio $(ratio "$c_wall" "$p_wall") wall, $(ratio "$c_cpu" "$p_cpu") CPU"
done
read -r p_wall p_cpu p_mem < <(run plain follow)
read -r l_wall l_cpu l_mem < <(run log follow)
echo "memory: own log ${p_mem} MiB, 127 MiB log ${l_mem} MiB (ratio $(ratio "$l_mem" "$p_mem"));" \
  "time ${p_wall} s against ${l_wall} s wall"
