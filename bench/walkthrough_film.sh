#!/usr/bin/env bash
# How steadily the scripted walkthrough films itself on an X11 desktop: the application runs
# LUMIVID_DEMO_DIR on an X server of its own (Xvfb with openbox), pinned to CPUS (default two
# processors, 0,1), and the film it writes is read back. For the steps before the Render sheet and
# for the Render step (from its caption, "Render for every screen", to the end) it reports the
# frames a second kept and the largest gap between two frames, then the film's length against
# the script's (30.8 s). Each run has a fresh home, display and library.
#
# Usage: bench/walkthrough_film.sh [runs]   (default 3)
# APP is the application (default build/release/app/lumivid), CPUS the processors it may use,
# WORK_DIR where the runs go (removed at the end unless KEEP=1). Needs Xvfb, openbox, ffprobe,
# python3 and taskset.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
app="${APP:-$here/../build/release/app/lumivid}"
cpus="${CPUS:-0,1}"
runs="${1:-3}"
work="${WORK_DIR:-/tmp/lumivid-walkthrough-bench}"

for tool in Xvfb openbox ffprobe python3 taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x "$app" ]] || { echo "missing $app" >&2; exit 1; }
mkdir -p "$work"

# shellcheck source=bench_wait.sh
source "$here/bench_wait.sh"

# figures <film folder>: one line of figures for the film, or "failed why".
figures() {
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1/raw.mov" |
    python3 -c '
import json, sys
film = sys.argv[1]
times = sorted(float(line.split(",")[0]) for line in sys.stdin if line.strip() and line.split(",")[0] != "N/A")
captions = json.load(open(film + "/captions.json"))
length = json.load(open(film + "/project.json"))["duration"]
render = next((c["start"] for c in captions if c["text"] == "Render for every screen"), None)
if not times or render is None:
    print("failed no-frames-or-caption")
    sys.exit(0)
def part(begin, end):
    inside = [t for t in times if begin <= t <= end]
    # The gap into the part and out of it count too: a stall across its edge is in it.
    edges = [max([t for t in times if t < begin], default=begin)] + inside + [min([t for t in times if t > end], default=end)]
    gap = max(b - a for a, b in zip(edges, edges[1:]))
    return len(inside) / max(end - begin, 1e-9), gap
before_fps, before_gap = part(0.0, render)
render_fps, render_gap = part(render, length)
print(f"{before_fps:.1f} {before_gap:.3f} {render_fps:.1f} {render_gap:.3f} {length:.2f} {render:.2f}")
' "$1"
}

# run <n>: the figures of one run.
run() {
  local home server display wm status
  home="$(mktemp -d "$work/run.XXXXXX")"
  mkdir -p "$home/home" "$home/tmp" "$home/config" "$home/cache" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp >"$home/display" 2>/dev/null &
  server=$!
  wait_for 10 cat "$home/display" >/dev/null || { echo "failed no-X-server"; kill "$server"; return; }
  display=":$(head -1 "$home/display")"
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  status=0
  env HOME="$home/home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" GSETTINGS_BACKEND=memory \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" PULSE_RUNTIME_PATH="$home/pulse" \
    QT_QPA_PLATFORM=xcb DISPLAY="$display" LUMIVID_DEMO_DIR="$home/film" \
    taskset -c "$cpus" "$app" >"$home/log.txt" 2>&1 || status=$?
  kill "$wm" "$server" 2>/dev/null || true
  wait "$wm" "$server" 2>/dev/null || true
  if ((status != 0)); then
    echo "failed status-$status"
  else
    figures "$home/film"
  fi
  [[ -n "${KEEP:-}" ]] || rm -rf "$home"
}

echo "run  before: frames/s  largest gap   render step: frames/s  largest gap   film length  (render step from)"
for ((n = 1; n <= runs; n++)); do
  read -r bf bg rf rg len from <<<"$(run "$n")"
  if [[ "$bf" == failed ]]; then
    echo "$n  $bf $bg"
  else
    printf '%-4s %18s %10s s %22s %10s s %11s s  (%s s)\n' "$n" "$bf" "$bg" "$rf" "$rg" "$len" "$from"
  fi
done
