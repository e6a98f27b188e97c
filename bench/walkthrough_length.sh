#!/usr/bin/env bash
# The scripted walkthrough's film (LUMIVID_DEMO_DIR) against its script: how long the film runs
# where the script asks for 30.83 s, how many of its 30 frames a second were filmed, and how long
# the whole run took on the clock. The script's steps wait for the editor, so a busy machine
# makes the film longer and drops frames from its grid; the end-to-end test checks only that
# every step, caption and click is in the film.
#
# Each run has a home, temporary and settings folders of its own, as the test's, on Qt's
# offscreen platform.
#
# Usage: bench/walkthrough_length.sh [runs]                         (default 3)
# CPUS: the processors the application may use (taskset -c, e.g. 0,1; default all). BUILD_DIR
# and WORK_DIR override where the application is found and where the films go; APP names the
# program itself (an ASan build's, to see what the test build does). Needs ffprobe and python3.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${1:-3}"
build="${BUILD_DIR:-$here/../build/release}"
app="${APP:-$build/app/lumivid}"
work="${WORK_DIR:-/tmp/lumivid-walkthrough-bench}"
cpus="${CPUS:-}"

# The script's own length: step 5 begins at its 21.4 s checkpoint, and its four clicks (a 0.7 s
# glide, 0.12 s on the control, 0.18 s after), its two pauses, the render's 28 ticks with the
# wait after them and the last pause run past the 29.6 s checkpoint.
script_seconds=$(python3 -c 'print(round(21.4 + 4 * (0.7 + 0.12 + 0.18) + 0.8 + 0.6 + (28 * 0.085 + 0.25 + 0.8) + 0.6, 2))')

[[ -x "$app" ]] || { echo "missing $app" >&2; exit 1; }
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")

printf '%-4s %9s %9s %7s %8s %8s %9s %7s\n' run script_s film_s ratio frames of_grid frames/s wall_s
for ((run = 1; run <= runs; ++run)); do
  home="$work/run$run"
  rm -rf "$home"
  mkdir -p "$home/tmp"
  began=$(date +%s.%N)
  env QT_QPA_PLATFORM=offscreen LUMIVID_DEMO_DIR="$home/film" HOME="$home/home" TMPDIR="$home/tmp" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    "${pin[@]}" "$app" >"$home/out.txt" 2>"$home/err.txt" || {
    echo "run $run failed: $(cat "$home/out.txt")" >&2
    exit 1
  }
  ended=$(date +%s.%N)
  film="$home/film/raw.mov"
  duration=$(ffprobe -v error -select_streams v:0 -show_entries format=duration -of csv=p=0 "$film")
  frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "$film")
  python3 - "$run" "$script_seconds" "$duration" "$frames" "$began" "$ended" <<'EOF'
import sys
run, script, film, frames, began, ended = sys.argv[1], *map(float, sys.argv[2:])
grid = round(film * 30)
print(f"{run:<4} {script:9.2f} {film:9.2f} {film / script:7.3f} {int(frames):8d} {frames / grid:8.1%} "
      f"{frames / film:9.2f} {ended - began:7.1f}")
EOF
done
