#!/usr/bin/env bash
# Recording against ffmpeg's x11grab on the same display in the same run:
#   a private Xvfb (1920x1080) shows moving content (ffplay playing testsrc2 at 60 frames/s);
#   (a) ffmpeg x11grab + libx264 with the recorder's preset, bit rate, key-frame interval, entropy
#       coding and no B-frames, fragmented like raw.mov;
#   (b) our recorder: the X11 screen source, the capture engine and the pointer log, with a
#       left click through xdotool once a second.
# Prints frames written against frames due, the CPU time (user + system) and peak memory of
# both, the worst delay between a click and its logged row; the last line sums it up.
#
# Usage: bench/record_vs_ffmpeg.sh [seconds] [fps]     (default 30 and 60)
# Builds build/bench (the "bench" preset) when bench_record_cli is missing. BUILD_DIR and
# WORK_DIR override where the program is found and where the movies go.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."
seconds="${1:-30}"
fps="${2:-60}"
width=1920
height=1080
build="${BUILD_DIR:-$root/build/bench}"
cli="$build/bench/bench_record_cli"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-record-bench.XXXXXX)}"
mkdir -p "$work"

if [[ ! -x "$cli" ]]; then
  echo "building bench_record_cli..."
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  (cd "$root" && cmake --preset bench "${launcher[@]}" >/dev/null &&
    cmake --build "$build" -j "${JOBS:-4}" --target bench_record_cli >/dev/null)
fi

# Our own X server on a display number nobody else uses (other jobs run Xvfb too).
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
for attempt in $(seq 1 20); do
  number=$((RANDOM % 900 + 100))
  [[ -e "/tmp/.X${number}-lock" ]] && continue
  Xvfb ":$number" -screen 0 "${width}x${height}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 50); do
    xdpyinfo -display ":$number" >/dev/null 2>&1 && break
    sleep 0.1
  done
  if xdpyinfo -display ":$number" >/dev/null 2>&1; then pids+=("$xvfb"); break; fi
  kill "$xvfb" 2>/dev/null || true
  number=""
done
[[ -n "${number:-}" ]] || { echo "no Xvfb could start" >&2; exit 1; }
export DISPLAY=":$number"
echo "Xvfb on $DISPLAY, ${width}x${height}"

# Moving content over the whole screen for both recordings.
SDL_VIDEODRIVER=x11 ffplay -hide_banner -loglevel error -an -noborder -left 0 -top 0 \
  -x "$width" -y "$height" -f lavfi -i "testsrc2=s=${width}x${height}:r=${fps}" >/dev/null 2>&1 &
pids+=($!)
sleep 2

read -r preset bitrate keyint coder tune < <("$cli" encoder "$width" "$height" "$fps" |
  sed -E 's/preset=([^ ]+) bitrate=([0-9]+) keyint=([0-9]+) coder=([a-z]+) tune=([a-z]+)/\1 \2 \3 \4 \5/')
tuning=()
[[ "$tune" != none ]] && tuning=(-tune "$tune")
echo "x264: preset $preset, ${bitrate} bit/s, key frame every <= $keyint frames, $coder, no B-frames, tune $tune"

# CPU time (user + system) in seconds and peak memory in MiB of a command, from time -v.
measure() {
  local log="$1"; shift
  /usr/bin/time -v "$@" >"$log.out" 2>"$log" || { cat "$log" >&2; return 1; }
  local cpu rss
  cpu=$(sed -nE 's/.*(User|System) time \(seconds\): ([0-9.]+)/\2/p' "$log" |
    awk '{ s += $1 } END { printf "%.2f", s }')
  rss=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$log")
  echo "$cpu $((rss / 1024))"
}

frames_in() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1"
}

echo "(a) ffmpeg x11grab + libx264, ${seconds} s..."
read -r a_cpu a_mem < <(measure "$work/ffmpeg.time" \
  ffmpeg -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 -framerate "$fps" \
    -video_size "${width}x${height}" -i "$DISPLAY" -t "$seconds" \
    -c:v libx264 -preset "$preset" "${tuning[@]}" -b:v "$bitrate" -g "$keyint" -coder "$coder" -bf 0 -pix_fmt yuv420p \
    -movflags +frag_keyframe+empty_moov+default_base_moof "$work/ffmpeg.mov")
a_frames=$(frames_in "$work/ffmpeg.mov")
echo "    wrote $a_frames frames, CPU ${a_cpu} s, peak ${a_mem} MiB"

echo "(b) our recorder, ${seconds} s, a click a second..."
read -r b_cpu b_mem < <(measure "$work/ours.time" "$cli" record "$work/ours" "$seconds" "$fps" clicks)
report=$(cat "$work/ours.time.out")
written=$(sed -nE 's/.*written=([0-9]+).*/\1/p' <<<"$report")
due=$(sed -nE 's/.*due=([0-9]+).*/\1/p' <<<"$report")
delay=$(sed -nE 's/.*worst_click_delay_ms=([0-9.]+).*/\1/p' <<<"$report")
b_frames=$(frames_in "$work/ours/raw.mov")
echo "    $report"
echo "    raw.mov holds $b_frames frames, CPU ${b_cpu} s, peak ${b_mem} MiB, worst click delay ${delay} ms"

ratio=$(awk -v b="$b_cpu" -v a="$a_cpu" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')
echo "recording ${width}x${height}@${fps} for ${seconds} s: wrote ${written} of ${due} frames, CPU ${b_cpu} s against ffmpeg x11grab ${a_cpu} s (ratio ${ratio})"
