#!/usr/bin/env bash
# Export speed against its limit, measured in one run on this machine:
#   (a) ffmpeg decodes raw.mov and encodes it with the export's own x264 settings (preset,
#       profile High, bit rate, key frame interval) and AAC sound, drawing nothing;
#   (b) our export of the same reel (pointer, clicks, automatic zooms, backdrop) to 1080p60 MP4.
# Prints both wall times, the ratio b/a (goal: at most 1.15, limit 1.25) and the peak memory
# of both from /usr/bin/time -v.
#
# Usage: bench/export_vs_ffmpeg.sh [seconds]      (default 60)
# NO_ZOOM=1 exports the reel without its automatic zooms (b and c then show what the zooms
# cost); SKIP_C=1 leaves out (c).
# Needs the Release build with benchmarks: `make bench` (the "bench" preset, build/bench).
# BUILD_DIR and WORK_DIR override where the program is found and where the files go.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-60}"
build="${BUILD_DIR:-$here/../build/bench}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-export-bench.XXXXXX)}"
reel="$work/reel"
width=1920
height=1080
fps=60

[[ -x "$cli" ]] || { echo "missing $cli: run `make bench` first" >&2; exit 1; }
mkdir -p "$reel"

# A screen-like recording: a desktop with a title bar, a code editor full of text that
# scrolls a line at a time, and a window playing a video that drifts about; a tone as its
# sound. Encoded the way a capture is (H.264, 4:2:0), made once per work folder.
if [[ ! -f "$reel/raw.mov" ]]; then
  echo "making a ${seconds} s ${width}x${height} ${fps} fps recording..."
  font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  for i in $(seq 1 400); do
    printf '%4d  func step%d(state: inout Reel, t: Double) -> Frame { state.advance(by: %d * t) }\n' "$i" "$i" "$((i % 17))"
  done >"$work/code.txt"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0xe9eaee:s=${width}x${height}:r=${fps}:d=${seconds}" \
    -f lavfi -i "color=c=0x1e1f22:s=1080x960:r=${fps}:d=${seconds}" \
    -f lavfi -i "testsrc2=s=640x360:r=${fps}:d=${seconds}" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:d=${seconds}" \
    -filter_complex "[0]drawbox=x=0:y=0:w=${width}:h=36:color=0x2b2d31:t=fill,\
drawbox=x=1160:y=80:w=720:h=960:color=white:t=fill,\
drawtext=fontfile=${font}:text='Lumivid benchmark':fontsize=28:fontcolor=0x202124:x=1190:y=110[desk];\
[1]drawtext=fontfile=${font}:textfile=$work/code.txt:fontsize=17:fontcolor=0xc8ccd4:\
line_spacing=5:x=20:y='20-22*floor(t)'[editor];\
[desk][editor]overlay=x=40:y=80[withcode];\
[withcode][2]overlay=x='1200+30*sin(t/2)':y='520+200*sin(t/7)'[v]" \
    -map "[v]" -map 3 -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p \
    -c:a aac -b:a 128k "$reel/raw.mov"
  "$cli" make-reel "$reel"
fi

read -r preset bitrate keyint abitrate < <("$cli" encoder "$width" "$height" "$fps" |
  sed -E 's/preset=([^ ]+) bitrate=([0-9]+) keyint=([0-9]+) audiobitrate=([0-9]+)/\1 \2 \3 \4/')
echo "x264: preset $preset, High, ${bitrate} bit/s, key frame every <= $keyint frames"

source "$here/measure.sh"

echo "(a) ffmpeg: decode raw.mov, encode alike, no drawing..."
read -r a_wall a_cpu a_mem < <(measure "$work/ffmpeg.time" \
  ffmpeg -hide_banner -loglevel error -y -i "$reel/raw.mov" \
    -c:v libx264 -preset "$preset" -profile:v high -b:v "$bitrate" -g "$keyint" \
    -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709 \
    -c:a aac -b:a "$abitrate" -ar 48000 -ac 2 -movflags +faststart "$work/ffmpeg.mp4")

echo "(b) our export of the reel..."
read -r b_wall b_cpu b_mem < <(measure "$work/export.time" \
  "$cli" export "$reel" "$work/export.mp4" "$fps" "$height" "$([[ "${NO_ZOOM:-0}" == 1 ]] && echo no-zoom || echo zoom)")
cat "$work/export.time.out"

# (c) shows what the encoder alone costs on the frames the export draws (backdrop gradient,
# shadow, zoom and pan move every pixel that the raw desktop keeps still): the export can never
# be faster than encoding its own pictures. Skip it with SKIP_C=1.
c_wall=0
if [[ "${SKIP_C:-0}" != 1 ]]; then
  echo "(c) ffmpeg: decode our export, encode alike..."
  read -r c_wall c_cpu c_mem < <(measure "$work/reencode.time" \
    ffmpeg -hide_banner -loglevel error -y -i "$work/export.mp4" \
      -c:v libx264 -preset "$preset" -profile:v high -b:v "$bitrate" -g "$keyint" \
      -pix_fmt yuv420p -c:a aac -b:a "$abitrate" -movflags +faststart "$work/reencode.mp4")
fi

ratio=$(awk -v a="$a_wall" -v b="$b_wall" 'BEGIN { printf "%.3f", b / a }')
cpu_ratio=$(awk -v a="$a_cpu" -v b="$b_cpu" 'BEGIN { printf "%.3f", b / a }')
printf '\n%-34s %8s %8s %10s\n' "" "wall s" "CPU s" "peak MiB"
printf '%-34s %8.2f %8.1f %10d\n' "(a) ffmpeg decode + encode" "$a_wall" "$a_cpu" "$a_mem"
printf '%-34s %8.2f %8.1f %10d\n' "(b) Lumivid export" "$b_wall" "$b_cpu" "$b_mem"
if [[ "$c_wall" != 0 ]]; then
  printf '%-34s %8.2f %8.1f %10d\n' "(c) ffmpeg re-encoding (b)'s file" "$c_wall" "$c_cpu" "$c_mem"
fi
printf 'ratio b/a: %s wall, %s CPU (goal <= 1.15, limit 1.25) on %d cores, load %s\n' \
  "$ratio" "$cpu_ratio" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
if [[ "$c_wall" != 0 ]]; then
  awk -v b="$b_wall" -v c="$c_wall" -v bc="$b_cpu" -v cc="$c_cpu" \
    'BEGIN { printf "ratio b/c: %.3f wall, %.3f CPU\n", b / c, bc / cc }'
fi
echo "files in $work"
