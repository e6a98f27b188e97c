#!/usr/bin/env bash
# The editor's preview against ffplay, on the same two cores in the same run:
#   (a) our player (bench_preview_cli play): a 1920x1080 60 fps reel with automatic zooms drawn
#       at 1600 on the long side, pulled by a 60 Hz timer, for SECONDS; then paused seeks (within
#       2 s of the playhead and anywhere) timed to their frame, and Look changes while paused
#       timed to the frame in the new look; the picture's lag behind the sound when there is a
#       sound device;
#   (b) ffplay playing the raw movie scaled to 1600x900 for the same time (under xvfb-run when
#       there is no display), its dropped frames read from its -stats line.
# Both are pinned to CORES (default 0,1) with taskset. The last line is the summary:
#   preview WxH on 2 cores: shown N of M frames, seek p95 X ms, edit to frame Y ms, timeline edit to frame Z ms
#
# Usage: bench/preview_vs_ffplay.sh [seconds]      (default 30)
# Builds what it needs in the bench preset (build/bench, Release). WORK_DIR keeps the reel
# between runs; JOBS sets the build's parallelism (default 3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."
seconds="${1:-30}"
cores="${CORES:-0,1}"
build="$root/build/bench"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-preview-bench.XXXXXX)}"
reel="$work/reel"
mkdir -p "$reel"

(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench -j "${JOBS:-3}" --target bench_preview_cli bench_export_cli >/dev/null)

source "$here/screen_recording.sh"
if [[ ! -f "$reel/raw.mov" ]]; then
  echo "making a $((seconds + 10)) s 1920x1080 60 fps recording..."
  # A key frame every half second, as the recorder writes them: what a seek must decode from.
  make_screen_recording "$reel/raw.mov" "$((seconds + 10))" 1920 1080 60 "$work" 30
  "$build/bench/bench_export_cli" make-reel "$reel"
fi

echo "load before (a): $(uptime)"
echo "(a) our preview player on cores $cores..."
QT_QPA_PLATFORM=offscreen taskset -c "$cores" "$build/bench/bench_preview_cli" play "$reel" "$seconds" | tee "$work/preview.txt" || true
read -r size shown due seek_p95 look_p95 edit_p95 < <(
  sed -nE 's/^result ([0-9]+x[0-9]+) shown ([0-9]+) due ([0-9]+) seek_p95 ([0-9.]+) look_p95 ([0-9.]+) edit_p95 ([0-9.]+)$/\1 \2 \3 \4 \5 \6/p' \
    "$work/preview.txt")

echo "load before (b): $(uptime)"
echo "(b) ffplay on cores $cores..."
# Same sound as ours: none where the machine has no sound device.
sound=()
grep -q '^sound: no sound device' "$work/preview.txt" && sound=(-an)
display=()
[[ -z "${DISPLAY:-}" ]] && display=(xvfb-run -a -s "-screen 0 1920x1080x24")
"${display[@]}" /usr/bin/time -f '%U %S' -o "$work/ffplay.time" \
  taskset -c "$cores" ffplay -hide_banner -loglevel error -stats -autoexit "${sound[@]}" -t "$seconds" \
  -vf "scale=1600:900" "$reel/raw.mov" 2>"$work/ffplay.txt" || true
dropped=$(tr '\r' '\n' <"$work/ffplay.txt" | grep -oE 'fd= *[0-9]+' | tail -1 | tr -dc '0-9')
ffplay_due=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 60 }')
ffplay_cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$work/ffplay.time")
echo "ffplay 1600x900: shown $((ffplay_due - ${dropped:-0})) of $ffplay_due frames (${dropped:-?} dropped), ${ffplay_cpu} s CPU${sound:+, without sound}"
echo "load after: $(uptime)"
echo "files in $work"
echo "preview ${size} on 2 cores: shown ${shown} of ${due} frames, seek p95 ${seek_p95} ms, edit to frame ${look_p95} ms, timeline edit to frame ${edit_p95} ms"
