#!/usr/bin/env bash
# What a giant recording and a large project file cost the application, measured from outside:
#   - a library holding an 8192 x 8192 reel (one key frame for the whole movie, so its thumbnail
#     decodes every frame up to its moment): the application starts on it, the library's
#     thumbnail work begins, and SIGTERM comes after a few seconds;
#   - a library holding a reel whose project.json is about 12 MB (zooms spread over it).
# For each: the time from SIGTERM to the end of the process, and the peak resident memory
# (/usr/bin/time -v). The application runs on Qt's offscreen platform, so no editor is opened.
#
# Usage: bench/giant_reel_quit.sh [seconds before SIGTERM]      (default 15)
# SECONDS_OF_MOVIE and FPS set the giant movie (default 4 s at 15 fps; 8K frames encode slowly).
# Needs the Release build with the application and the benchmarks (build/release configured with
# -DLUMIVID_BUILD_BENCH=ON, targets lumivid and bench_export_cli). BUILD_DIR and WORK_DIR override
# where the programs are found and where the files go (the movies are kept there between runs).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
settle="${1:-15}"
build="${BUILD_DIR:-$here/../build/release}"
app="${APP:-$build/app/lumivid}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-/tmp/lumivid-giant-reel-bench}"
movie_seconds="${SECONDS_OF_MOVIE:-4}"
fps="${FPS:-15}"

[[ -x "$app" ]] || { echo "missing $app" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "missing $cli" >&2; exit 1; }
mkdir -p "$work"

# shellcheck source=giant_reel_fixture.sh
source "$here/giant_reel_fixture.sh"
giant="$work/giant/Giant"
make_giant_reel "$giant" -preset veryfast -crf 30 -g 100000

large="$work/large/Large"
if [[ ! -f "$large/project.json" ]] || (($(stat -c %s "$large/project.json") < 12000000)); then
  mkdir -p "$large"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=60" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$large/raw.mov"
  "$cli" make-reel "$large"
  "$cli" grow-project "$large" $((12 * 1024 * 1024))
fi

# run <library>: seconds from SIGTERM to the end, and the peak resident MiB
run() {
  local library="$1" home
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen LUMIVID_LIBRARY_DIR="$library" \
    /usr/bin/time -v -o "$home/time.txt" "$app" >"$home/log.txt" 2>&1 &
  local timer=$!
  sleep "$settle"
  local pid
  pid="$(pgrep -P "$timer" | head -1)"
  local start end
  start="$(date +%s.%N)"
  kill -TERM "$pid"
  wait "$timer" || true
  end="$(date +%s.%N)"
  local rss
  rss="$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$home/time.txt")"
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $((rss / 1024))"
  rm -rf "$home"
}

read -r g_quit g_rss < <(run "$work/giant")
echo "8192x8192 reel: SIGTERM to exit ${g_quit} s, peak ${g_rss} MiB"
read -r l_quit l_rss < <(run "$work/large")
echo "12 MB project.json: SIGTERM to exit ${l_quit} s, peak ${l_rss} MiB"
