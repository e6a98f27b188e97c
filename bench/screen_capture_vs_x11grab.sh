#!/usr/bin/env bash
# Screen capture at 1920 × 1080, 60 frames a second, 10 s: Lumivid's X11 source against
# ffmpeg's x11grab on the same Xvfb in the same run. CPU is counted for the grabbing process and
# for the X server (which does the copying for MIT-SHM), per frame delivered.
# Usage: bench/screen_capture_vs_x11grab.sh build/bench/bench/bench_screen_capture
set -euo pipefail
bench=${1:?path to bench_screen_capture}
display=":$((RANDOM % 900 + 100))"
Xvfb "$display" -screen 0 1920x1080x24 +extension Composite -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display LUMIVID_BENCH_SERVER_PID=$server QT_QPA_PLATFORM=offscreen

server_cpu() { awk '{print $14 + $15}' "/proc/$server/stat"; }
ticks=$(getconf CLK_TCK)

"$bench" --benchmark_counters_tabular=true "${@:2}"

echo
echo "ffmpeg x11grab, 10 s at 60 frames/s, no pointer drawn:"
before=$(server_cpu)
log=$(mktemp)
/usr/bin/time -f "%U %S" -o "$log.time" ffmpeg -hide_banner -nostats -loglevel info \
  -f x11grab -draw_mouse 0 -framerate 60 -video_size 1920x1080 -i "$display" \
  -t 10 -f null - 2>"$log" || true
after=$(server_cpu)
frames=$(grep -o 'frame= *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
read -r user sys < "$log.time"
awk -v f="$frames" -v u="$user" -v s="$sys" -v b="$before" -v a="$after" -v t="$ticks" 'BEGIN {
  printf "frames %d  client %.2f ms/frame  server %.2f ms/frame\n", f, 1000*(u+s)/f, 1000*(a-b)/t/f }'
rm -f "$log" "$log.time"
