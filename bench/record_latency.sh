#!/usr/bin/env bash
# How long after its capture a recorded frame reaches the disk, and so how much of a recording a
# kill (or a crash, or a power cut) takes with it: our recorder on a private Xvfb (1920x1080)
# showing moving content, first on the machine as it is, then with one busy process on every
# processor. Prints, for each run, the median, 95th percentile and worst time from a frame's
# capture to its fragment on the disk, and the most a kill at any moment would have lost.
#
# Usage: bench/record_latency.sh [seconds] [fps]     (default 20 and 60)
# Builds build/bench (the "bench" preset) when bench_record_cli is missing. BUILD_DIR and
# WORK_DIR override where the program is found and where the movies go.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."
seconds="${1:-20}"
fps="${2:-60}"
width=1920
height=1080
build="${BUILD_DIR:-$root/build/bench}"
cli="$build/bench/bench_record_cli"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-latency-bench.XXXXXX)}"
mkdir -p "$work"

if [[ ! -x "$cli" ]]; then
  echo "building bench_record_cli..."
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build "$build" -j "${JOBS:-3}" --target bench_record_cli >/dev/null)
fi

pids=()
busy=()
cleanup() {
  for pid in "${busy[@]}" "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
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

SDL_VIDEODRIVER=x11 ffplay -hide_banner -loglevel error -an -noborder -left 0 -top 0 \
  -x "$width" -y "$height" -f lavfi -i "testsrc2=s=${width}x${height}:r=${fps}" >/dev/null 2>&1 &
pids+=($!)
sleep 2

echo "idle machine (load $(cut -d' ' -f1 /proc/loadavg)), ${width}x${height}@${fps}, ${seconds} s:"
"$cli" latency "$work/idle" "$seconds" "$fps" | sed 's/^/    /'

for _ in $(seq 1 "$(nproc)"); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done
sleep 2
echo "every processor busy ($(nproc) spinning processes), ${width}x${height}@${fps}, ${seconds} s:"
"$cli" latency "$work/busy" "$seconds" "$fps" | sed 's/^/    /'
