#!/usr/bin/env bash
# Export speed against its limit, measured in paired runs on this machine:
#   (a) ffmpeg decodes raw.mov, keeps the frames the output shows, scales them to the export's
#       canvas and encodes them with the export's own x264 settings (preset, profile High, bit
#       rate, key frame interval) and AAC sound, drawing nothing;
#   (b) our export of the same reel (pointer, clicks, automatic zooms, backdrop) to MP4.
# (a) and (b) run back to back, PAIRS times (default 3), so both see the same load; prints every
# pair and the medians of wall time, CPU time (user + system) and peak memory (from
# /usr/bin/time -v), and their ratios b/a.
#
# Usage: bench/export_vs_ffmpeg.sh [seconds]      (default 60)
# The recording is SOURCE (default 2880x1800) at 60 fps, exported at OUT_FPS (default 30) and
# OUT_SIDE (default 1080) on the short side. NO_ZOOM=1 exports the reel without its automatic
# zooms; WITH_C=1 adds (c): ffmpeg re-encoding (b)'s file alike, what the encoder alone costs on
# the pictures the export draws.
# Needs the Release build with benchmarks: `make bench` (the "bench" preset, build/bench).
# BUILD_DIR and WORK_DIR override where the program is found and where the files go (a WORK_DIR
# kept from an earlier run reuses its recording).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-60}"
build="${BUILD_DIR:-$here/../build/bench}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-export-bench.XXXXXX)}"
reel="$work/reel"
source_size="${SOURCE:-2880x1800}"
width="${source_size%x*}"
height="${source_size#*x}"
fps=60
out_fps="${OUT_FPS:-30}"
out_side="${OUT_SIDE:-1080}"
pairs="${PAIRS:-3}"

[[ -x "$cli" ]] || { echo "missing $cli: run 'make bench' first" >&2; exit 1; }
mkdir -p "$reel"

source "$here/screen_recording.sh"
if [[ ! -f "$reel/raw.mov" ]]; then
  echo "making a ${seconds} s ${width}x${height} ${fps} fps recording..."
  make_screen_recording "$reel/raw.mov" "$seconds" "$width" "$height" "$fps" "$work"
  "$cli" make-reel "$reel"
fi

read -r canvas_w canvas_h < <("$cli" canvas "$reel" "$out_side")
read -r preset bitrate keyint abitrate < <("$cli" encoder "$canvas_w" "$canvas_h" "$out_fps" |
  sed -E 's/preset=([^ ]+) bitrate=([0-9]+) keyint=([0-9]+) audiobitrate=([0-9]+)/\1 \2 \3 \4/')
echo "source ${width}x${height} ${fps} fps -> ${canvas_w}x${canvas_h} ${out_fps} fps"
echo "x264: preset $preset, High, ${bitrate} bit/s, key frame every <= $keyint frames"

source "$here/measure.sh"

zoom_arg=$([[ "${NO_ZOOM:-0}" == 1 ]] && echo no-zoom || echo zoom)
results="$work/pairs.txt"
: >"$results"
for pair in $(seq 1 "$pairs"); do
  echo "pair $pair: (a) ffmpeg decode + scale + encode, (b) our export... (load $(cut -d' ' -f1-3 /proc/loadavg))"
  read -r a_wall a_cpu a_mem < <(measure "$work/ffmpeg.time" \
    ffmpeg -hide_banner -loglevel error -y -i "$reel/raw.mov" \
      -vf "fps=${out_fps},scale=${canvas_w}:${canvas_h}:flags=bilinear" \
      -c:v libx264 -preset "$preset" -profile:v high -b:v "$bitrate" -g "$keyint" \
      -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709 \
      -c:a aac -b:a "$abitrate" -ar 48000 -ac 2 -movflags +faststart "$work/ffmpeg.mp4")
  read -r b_wall b_cpu b_mem < <(measure "$work/export.time" \
    "$cli" export "$reel" "$work/export.mp4" "$out_fps" "$out_side" "$zoom_arg")
  cat "$work/export.time.out"
  echo "$a_wall $a_cpu $a_mem $b_wall $b_cpu $b_mem $(cut -d' ' -f1 /proc/loadavg)" >>"$results"
done

printf '\n%-6s %20s %20s %20s %12s\n' "pair" "(a) wall/CPU/MiB" "(b) wall/CPU/MiB" "b/a wall/CPU/mem" "load after"
awk '{ printf "%-6d %7.1f %6.1f %5d %7.1f %6.1f %5d %6.3f %6.3f %6.3f %12s\n", NR, $1, $2, $3, $4, $5, $6, $4/$1, $5/$2, $6/$3, $7 }' "$results"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m_wall=$(awk '{ print $4 / $1 }' "$results" | median)
m_cpu=$(awk '{ print $5 / $2 }' "$results" | median)
m_mem=$(awk '{ print $6 / $3 }' "$results" | median)
printf 'median ratio b/a: %.3f wall (goal <= 1.05), %.3f CPU (goal <= 1.15), %.3f peak memory (goal <= 1.10) on %d cores\n' \
  "$m_wall" "$m_cpu" "$m_mem" "$(nproc)"

if [[ "${WITH_C:-0}" == 1 ]]; then
  echo "(c) ffmpeg: decode our export, encode alike..."
  read -r c_wall c_cpu c_mem < <(measure "$work/reencode.time" \
    ffmpeg -hide_banner -loglevel error -y -i "$work/export.mp4" \
      -c:v libx264 -preset "$preset" -profile:v high -b:v "$bitrate" -g "$keyint" \
      -pix_fmt yuv420p -c:a aac -b:a "$abitrate" -movflags +faststart "$work/reencode.mp4")
  printf '(c) ffmpeg re-encoding (b)'"'"'s file: %.2f s wall, %.1f s CPU, %d MiB\n' "$c_wall" "$c_cpu" "$c_mem"
fi
echo "files in $work"
