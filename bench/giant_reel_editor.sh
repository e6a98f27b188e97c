#!/usr/bin/env bash
# What a giant recording costs with its reel open in the editor, measured from outside: the
# application starts on a library holding an 8192 x 8192 reel (the same movie as
# giant_reel_quit.sh: one key frame for the whole movie), on a virtual X display (Xvfb, openbox);
# once the reel's card shows its picture the script clicks it, as a user opens a reel, waits
# until the editor's preview shows the recording, lets the editor settle for a while after that
# (its storyboard thumbnails, Look previews and the preview's frames made) and sends SIGTERM.
# It reports the peak resident memory of the whole process (/usr/bin/time -v), the peak before
# the click (the library alone) and after it, the resident memory at the end of the settling,
# the time from the click to the preview's picture and from SIGTERM to the end of the process.
# The resident memory is sampled every 0.2 s into rss.txt in the run's folder, kept with
# KEEP=1 with the log (log.txt: the info lines, with seconds since the start).
#
# Usage: bench/giant_reel_editor.sh [seconds of settling after the preview's picture]   (default 30)
# SECONDS_OF_MOVIE and FPS set the giant movie (default 4 s at 15 fps). MOVIE=recorded makes it
# as Lumivid's recorder codes a screen (no B-frames, one slice per thread, a key frame every half
# second) instead of giant_reel_quit.sh's movie with B-frames, as an imported one might be: a
# decoder keeps fewer pictures of it.
# QUIT_WHEN says when the quit comes, QUIT_DELAY seconds (default 1) after the step named:
#   settled  (the default; QUIT_DELAY 0) after the settling, with nothing under way;
#   opening  after the click, while the editor opens (no waiting for the preview's picture);
#   seek     after the settling, Shift+Right pressed SEEK_STEPS times (default 3): the paused
#            preview decodes from the key frame before the place, every frame up to it;
#   playing  after the settling, Space pressed: the preview plays.
# QUIT_BY=ctrl-q presses Ctrl+Q instead of sending SIGTERM; the time is then from the key.
# Needs a Release build of
# the application and of bench_export_cli (build/release configured with
# -DLUMIVID_BUILD_BENCH=ON), xvfb-run, openbox, xdotool, xwd and python3.
# BUILD_DIR and WORK_DIR as in giant_reel_quit.sh (the movie is shared with it).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ -z "${LUMIVID_BENCH_ON_XVFB:-}" ]]; then
  # The editor's preview is looked for on the screen, so the display is large enough for the
  # window at its usual size.
  exec env LUMIVID_BENCH_ON_XVFB=1 xvfb-run -a -s "-screen 0 1600x1000x24" "${BASH_SOURCE[0]}" "$@"
fi

settle="${1:-30}"
quit_when="${QUIT_WHEN:-settled}"
quit_delay="${QUIT_DELAY:-$([[ "${QUIT_WHEN:-settled}" == settled ]] && echo 0 || echo 1)}"
quit_by="${QUIT_BY:-sigterm}"
case "$quit_when" in settled | opening | seek | playing) ;; *) echo "QUIT_WHEN is settled, opening, seek or playing" >&2; exit 1 ;; esac
case "$quit_by" in sigterm | ctrl-q) ;; *) echo "QUIT_BY is sigterm or ctrl-q" >&2; exit 1 ;; esac
build="${BUILD_DIR:-$here/../build/release}"
app="${APP:-$build/app/lumivid}"
cli="$build/bench/bench_export_cli"
work="${WORK_DIR:-/tmp/lumivid-giant-reel-bench}"
movie_seconds="${SECONDS_OF_MOVIE:-4}"
fps="${FPS:-15}"

[[ -x "$app" ]] || { echo "missing $app" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "missing $cli" >&2; exit 1; }
mkdir -p "$work"

movie="${MOVIE:-imported}"
case "$movie" in
  imported) library="$work/giant" coding=(-preset veryfast -crf 30 -g 100000) ;;
  recorded) library="$work/giant-recorded" coding=(-preset veryfast -tune zerolatency -bf 0 -crf 30 -g $((fps / 2))) ;;
  *) echo "MOVIE is imported or recorded" >&2; exit 1 ;;
esac
# shellcheck source=giant_reel_fixture.sh
source "$here/giant_reel_fixture.sh"
giant="$library/Giant"
make_giant_reel "$giant" "${coding[@]}"

# green_box: "x y width height" of the reel's green on the screen (every second pixel), or
# "0 0 0 0"; the same test of a pixel as the end-to-end tests' greenArea.
green_box() {
  xwd -root -silent | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
header = struct.unpack(">25I", data[:100])
size, width, height, order, bpp, stride, ncolors = header[0], header[4], header[5], header[7], header[11], header[12], header[19]
masks = header[14:17]
shifts = [(m & -m).bit_length() - 1 for m in masks]
pixels = size + 12 * ncolors
step = bpp // 8
left, top, right, bottom = width, height, -1, -1
for y in range(0, height, 2):
    row = pixels + y * stride
    for x in range(0, width, 2):
        at = row + x * step
        v = int.from_bytes(data[at:at + step], "little" if order == 0 else "big")
        r, g, b = ((v & m) >> s for m, s in zip(masks, shifts))
        if g > 150 and r < 90 and b < 110:
            left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
print("0 0 0 0" if right < 0 else f"{left} {top} {right - left + 2} {bottom - top + 2}")
'
}

home="$(mktemp -d "$work/home.XXXXXX")"
mkdir -p "$home/runtime" "$home/config/Lumivid" && chmod 700 "$home/runtime"
# Not a first start: the welcome tour would cover the library.
printf '[General]\nwelcomeDone=true\n' >"$home/config/Lumivid/Lumivid.conf"
pid="" sampler="" wm=""
# Whatever way the script ends, nothing it started is left running.
cleanup() {
  for started_pid in "$pid" "$sampler" "$wm"; do
    [[ -n "$started_pid" ]] && kill "$started_pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
openbox >/dev/null 2>&1 &
wm=$!
HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=xcb LUMIVID_LIBRARY_DIR="$library" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" \
  QT_LOGGING_RULES="${QT_LOGGING_RULES:-lumivid.*.info=true}" QT_MESSAGE_PATTERN='%{time process} %{category}: %{message}' \
  /usr/bin/time -v -o "$home/time.txt" "$app" >"$home/log.txt" 2>&1 &
timer=$!
for _ in $(seq 100); do
  pid="$(pgrep -P "$timer" | head -1 || true)"
  [[ -n "$pid" ]] && break
  sleep 0.1
done
[[ -n "$pid" ]] || { echo "the application did not start" >&2; exit 1; }

# The resident memory every 0.2 s: seconds since the start, then KiB.
started="$(date +%s.%N)"
(
  while [[ -r "/proc/$pid/status" ]]; do
    kib="$(sed -nE 's/^VmRSS:[[:space:]]+([0-9]+) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)"
    [[ -n "$kib" ]] && echo "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') $kib"
    sleep 0.2
  done
) >"$home/rss.txt" &
sampler=$!

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# The card: a small green picture. It comes once the library's thumbnail of the reel is made.
card=(0 0 0 0)
for _ in $(seq 240); do
  read -r -a card < <(green_box)
  ((card[2] > 40 && card[2] < 500)) && break
  sleep 0.5
done
((card[2] > 40 && card[2] < 500)) || { echo "no card with the reel's picture; log: $home/log.txt" >&2; exit 1; }
card_seconds="$(seconds_since "$started")"
xdotool mousemove $((card[0] + card[2] / 2)) $((card[1] + card[3] / 2)) click 1
clicked="$(date +%s.%N)"
clicked_at="$(seconds_since "$started")"

# The editor: the recording's green, far larger than a card.
shown=""
if [[ "$quit_when" != opening ]]; then
  for _ in $(seq 480); do
    read -r -a box < <(green_box)
    if ((box[2] >= 500)); then shown="$(seconds_since "$clicked")"; break; fi
    sleep 0.5
  done
  [[ -n "$shown" ]] || echo "the editor's preview never showed the recording" >&2
  sleep "$settle"
fi

case "$quit_when" in
  seek) for _ in $(seq "${SEEK_STEPS:-3}"); do xdotool key --clearmodifiers shift+Right; done ;;
  playing) xdotool key --clearmodifiers space ;;
esac
sleep "$quit_delay"
end_kib="$(sed -nE 's/^VmRSS:[[:space:]]+([0-9]+) kB/\1/p' "/proc/$pid/status")"
start="$(date +%s.%N)"
if [[ "$quit_by" == ctrl-q ]]; then xdotool key --clearmodifiers ctrl+q; else kill -TERM "$pid"; fi
wait "$timer" || true
quit="$(seconds_since "$start")"
pid=""

peak_kib="$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$home/time.txt")"
before_kib="$(awk -v t="$clicked_at" '$1 <= t && $2 > m { m = $2 } END { print m + 0 }' "$home/rss.txt")"
after_kib="$(awk -v t="$clicked_at" '$1 > t && $2 > m { m = $2 } END { print m + 0 }' "$home/rss.txt")"
echo "card shown ${card_seconds} s after the start; editor's preview ${shown:-never} s after the click"
echo "peak RSS, whole run: $((peak_kib / 1024)) MiB (library alone before the click: $((before_kib / 1024)) MiB, after the click: $((after_kib / 1024)) MiB, sampled)"
if [[ "$quit_when" == opening ]]; then
  echo "RSS at the quit: $((end_kib / 1024)) MiB; ${quit_by} ${quit_delay} s after the click, to exit: ${quit} s"
else
  echo "RSS at the quit: $((end_kib / 1024)) MiB; ${quit_by} ${quit_delay} s after the ${quit_when} step (${settle} s after the preview's picture), to exit: ${quit} s"
fi
if [[ -n "${KEEP:-}" ]]; then echo "kept: $home"; else rm -rf "$home"; fi
