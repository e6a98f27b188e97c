#!/usr/bin/env bash
# The real application ended by SIGTERM just after an edit, with a reel whose project.json is
# about 12 MB open in its editor: the seconds from the signal to the end of the process, and
# whether the edit reached project.json.
#
# Each run has an X server (Xvfb) and openbox of its own, a fresh home and a fresh copy of the
# reel's project file. The reel is opened as a user opens it, with a click on its card (found on
# the screen by the reel's green), the edit is the S key (a speed change at the playhead), and
# SIGTERM follows DELAY_MS later. The log's timestamps (QT_MESSAGE_PATTERN) say when the quit
# began and when each of its steps finished, for where the time goes.
#
# Usage: bench/sigterm_after_edit.sh [runs]                        (default 5)
# DELAY_MS: from the edit to the signal (default 100; 700 lands in the autosave, 600 ms after the
# edit, while it writes). SETTLE: seconds the editor is left open
# before the edit (default 2). PROJECT_BYTES: the project file's size (default 12 MiB). CPUS: the
# processors the application may use (taskset -c, e.g. 0,1 for two cores; default all).
# Needs the Release build of the application and the benchmarks (`cmake --preset bench`, targets
# lumivid and bench_export_cli), Xvfb, openbox, xdotool, ffmpeg and python3. BUILD_DIR and
# WORK_DIR override where the programs are found and where the files go (the reel is kept there
# between runs); KEEP_LOGS=1 keeps each run's log.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${1:-5}"
build="${BUILD_DIR:-$here/../build/bench}"
app="${APP:-$build/app/lumivid}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-/tmp/lumivid-sigterm-bench}"
delay_ms="${DELAY_MS:-100}"
settle="${SETTLE:-2}"
project_bytes="${PROJECT_BYTES:-$((12 * 1024 * 1024))}"
pin=()
[[ -n "${CPUS:-}" ]] && pin=(taskset -c "$CPUS")
screen_w=1600
screen_h=1000

for tool in Xvfb openbox xdotool ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x "$app" ]] || { echo "missing $app" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "missing $cli" >&2; exit 1; }
mkdir -p "$work"

# The reel: a green recording (the colour the end-to-end tests find on screen), a 10 s piece
# copied end to end until it is long enough for zooms of 60 ms end to end that make project.json
# about PROJECT_BYTES long (bench_export_cli pack-zooms: shots the editor keeps through an edit).
reel="$work/reel/Large"
zoom_seconds=$(awk -v b="$project_bytes" 'BEGIN { printf "%d", b / 150 * 0.06 + 10 }')
if [[ ! -f "$reel/project.json" ]] || (($(stat -c %s "$reel/project.json") < project_bytes * 9 / 10)); then
  rm -rf "$reel" && mkdir -p "$reel"
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "color=c=0x20E040:s=1280x800:r=30:d=10,drawbox=x='100+t*40':y=500:w=160:h=90:color=white:t=fill" \
    -c:v libx264 -preset veryfast -crf 30 -g 30 -bf 0 -pix_fmt yuv420p "$work/piece.mov"
  ffmpeg -hide_banner -loglevel error -y -stream_loop $((zoom_seconds / 10)) -i "$work/piece.mov" -c copy \
    "$reel/raw.mov"
  "$cli" make-reel "$reel" >/dev/null
  "$cli" pack-zooms "$reel" "$project_bytes"
fi

# green <display> <min width> <max width>: the centre "x y" of the reel's green on the screen
# when its box is between the two widths, else nothing.
green() {
  ffmpeg -hide_banner -loglevel error -f x11grab -video_size "${screen_w}x${screen_h}" -i "$1" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null |
    python3 -c '
import sys
w, h, low, high = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = sys.stdin.buffer.read()
if len(data) < w * h * 3:
    sys.exit(0)
xs, ys = [], []
for y in range(0, h, 4):
    row = y * w * 3
    for x in range(0, w, 4):
        i = row + x * 3
        if data[i + 1] > 150 and data[i] < 90 and data[i + 2] < 110:
            xs.append(x)
            ys.append(y)
if xs and low < max(xs) - min(xs) < high:
    print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
' "$screen_w" "$screen_h" "$2" "$3"
}

# shellcheck source=bench_wait.sh
source "$here/bench_wait.sh"

speeds_in() {
  python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["settings"].get("speeds", [])))' "$1"
}

# run <n>: "seconds kept" for one run, or "failed why".
run() {
  local n="$1" home display server wm pid
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -p "$home/runtime" "$home/config/Lumivid" "$home/library/Large"
  chmod 700 "$home/runtime"
  printf '[General]\nwelcomeDone=true\ncountdown=false\n' >"$home/config/Lumivid/Lumivid.conf"
  ln "$reel/raw.mov" "$home/library/Large/raw.mov" 2>/dev/null || cp "$reel/raw.mov" "$home/library/Large/"
  cp "$reel/events.json" "$reel/project.json" "$home/library/Large/"

  Xvfb -displayfd 1 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$home/display" 2>/dev/null &
  server=$!
  wait_for 10 cat "$home/display" >/dev/null || { echo "failed no-X-server"; kill "$server"; return; }
  display=":$(head -1 "$home/display")"
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5

  env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_DATA_HOME="$home/data" LUMIVID_LIBRARY_DIR="$home/library" GSETTINGS_BACKEND=memory \
    PULSE_RUNTIME_PATH="$home/pulse" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" \
    QT_QPA_PLATFORM=xcb DISPLAY="$display" QT_LOGGING_RULES='lumivid.*.info=true' \
    QT_MESSAGE_PATTERN='%{time process} %{category}: %{message}' \
    "${pin[@]}" "$app" >"$home/log.txt" 2>&1 &
  pid=$!

  local outcome="" card
  if ! card="$(wait_for 60 green "$display" 40 500)"; then
    outcome="failed no-card"
  else
    DISPLAY="$display" xdotool mousemove ${card} sleep 0.2 click 1
    if ! wait_for 60 green "$display" 500 100000 >/dev/null; then
      outcome="failed no-editor"
    else
      sleep "$settle"
      DISPLAY="$display" xdotool key --clearmodifiers s
      # Timed from the edit itself (the editor's log line for the command), not from the key:
      # the key waits in the queue while the editor is busy.
      local until=$((SECONDS + 30))
      while ! grep -q "command: speed cycled" "$home/log.txt" && ((SECONDS < until)); do sleep 0.01; done
      if ! grep -q "command: speed cycled" "$home/log.txt"; then
        outcome="failed no-edit"
      else
        sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
        local start end status=0
        start="$(date +%s.%N)"
        kill -TERM "$pid"
        wait "$pid" || status=$?
        end="$(date +%s.%N)"
        local speeds
        speeds="$(speeds_in "$home/library/Large/project.json" 2>/dev/null || echo 0)"
        outcome="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $([[ $speeds -gt 0 ]] && echo kept || echo LOST) status=$status"
      fi
    fi
  fi
  kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  kill "$wm" "$server" 2>/dev/null || true
  wait "$wm" "$server" 2>/dev/null || true
  if [[ -n "${KEEP_LOGS:-}" ]]; then
    cp "$home/log.txt" "$work/run-$n.log"
  fi
  rm -rf "$home"
  echo "$outcome"
}

echo "project.json: $(stat -c %s "$reel/project.json") bytes; SIGTERM ${delay_ms} ms after the edit; CPUs ${CPUS:-all}"
for ((i = 1; i <= runs; ++i)); do
  echo "run $i: $(run "$i")"
done
