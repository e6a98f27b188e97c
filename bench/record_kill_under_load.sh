#!/usr/bin/env bash
# How much of a recording the next start gives back after a kill -9, on a machine whose
# processors are kept busy: the real application pinned to CPUS, BUSY_PER_CPU spinning processes
# on each of those same processors, a recording asked for as a user asks (`lumivid
# --toggle-recording`, then Return on the bar), and kill -9 at each of KILL_AT seconds after the
# first frame (the journal's "first" record, on CLOCK_MONOTONIC). Then the load goes, the
# application starts again, and its library scan rebuilds the reel: the script prints, per run,
# what raw.mov held at the kill (bytes, seconds that play) and what the rebuilt reel plays, and
# how much of the recording that lost; and for the clicks made by xdotool at each of CLICK_AT
# seconds before the kill, how many the rebuilt reel holds and how far the furthest of them lies
# from the moment xdotool made it (on the movie's clock).
#
# The bounds a user's machine should keep, which no test asserts (they are times): at most
# MOST_LOST seconds lost (default 1.0), and each click the reel holds within CLICK_OFF seconds of
# when it was made (default 0.3). Each line says whether it kept them; the script ends with status
# 1 when a run did not.
#
# Each run has an Xvfb (SIZE, Composite) and openbox of its own and a fresh home. The server,
# the window manager, the moving picture (ffplay's testsrc2 full screen, CONTENT=moving) and this
# script's own timing run on OTHER_CPUS, so the load falls on the application alone, as it does
# when a user's own programs keep its processors busy.
#
# Usage: bench/record_kill_under_load.sh [runs per kill time]          (default 2)
# CPUS: the application's processors (default 0-5). BUSY_PER_CPU: spinning processes per
# processor of CPUS (default 3; 0 for an idle machine). KILL_AT: seconds after the first frame
# (default "1.2 2 2.6 4"). CLICK_AT: seconds after the first frame of the clicks, those before the
# kill made (default "0.5"; empty for none). OTHER_CPUS (default 6,7). SIZE (default 1920x1080).
# CONTENT: moving or still (the bare desktop). BUILD_DIR / APP: the application (default
# build/release). WORK_DIR: where the homes go. KEEP_LOGS=1 keeps each run's logs and files there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${1:-2}"
build="${BUILD_DIR:-$here/../build/release}"
app="${APP:-$build/app/lumivid}"
cpus="${CPUS:-0-5}"
other="${OTHER_CPUS:-6,7}"
busy_per_cpu="${BUSY_PER_CPU:-3}"
kill_at="${KILL_AT:-1.2 2 2.6 4}"
click_at="${CLICK_AT-0.5}"
most_lost="${MOST_LOST:-1.0}"
click_off="${CLICK_OFF:-0.3}"
size="${SIZE:-1920x1080}"
content="${CONTENT:-moving}"
work="${WORK_DIR:-$(mktemp -d /tmp/lumivid-kill-bench.XXXXXX)}"
mkdir -p "$work"

for tool in Xvfb openbox xdotool ffprobe python3 taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x "$app" ]] || { echo "missing $app (cmake --preset release && cmake --build build/release --target lumivid)" >&2; exit 1; }
busy_count=$(($(taskset -c "$cpus" nproc) * busy_per_cpu))
# The timing program shares OTHER_CPUS with the server and the moving picture: it runs ahead of
# them where it may (real-time as root, else as it is), so a kill is not late for want of it.
timer=(taskset -c "$other")
if chrt -f 10 true 2>/dev/null; then timer=(chrt -f 10 "${timer[@]}"); fi

# wait_for <seconds> <command...>: until the command succeeds.
wait_for() {
  local until=$((SECONDS + $1))
  shift
  while ((SECONDS < until)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# seconds <movie>: how long the movie plays, as ffprobe reads it; 0 when it does not open.
seconds() {
  local out
  out="$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1" 2>/dev/null || true)"
  [[ "$out" =~ ^[0-9.]+$ ]] && echo "$out" || echo 0
}

reel_folder() { find "$1/library" -mindepth 2 -maxdepth 2 -type d 2>/dev/null | head -1; }

# run <kill seconds> <n>: one line for the table.
run() {
  local at="$1" n="$2" home display server wm player="" pid busy=()
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -p "$home/runtime" "$home/config/Lumivid" "$home/library"
  chmod 700 "$home/runtime"
  printf '[General]\nwelcomeDone=true\ncountdown=false\n' >"$home/config/Lumivid/Lumivid.conf"

  taskset -c "$other" Xvfb -displayfd 1 -screen 0 "${size}x24" +extension Composite -nolisten tcp \
    >"$home/display" 2>/dev/null &
  server=$!
  wait_for 10 grep -q . "$home/display" || { echo "failed no-X-server"; kill "$server"; return; }
  display=":$(head -1 "$home/display")"
  DISPLAY="$display" taskset -c "$other" openbox >/dev/null 2>&1 &
  wm=$!
  if [[ "$content" == moving ]]; then
    DISPLAY="$display" SDL_VIDEODRIVER=x11 taskset -c "$other" ffplay -hide_banner -loglevel error -an \
      -noborder -left 0 -top 0 -x "${size%x*}" -y "${size#*x}" -f lavfi -i "testsrc2=s=${size}:r=60" \
      >/dev/null 2>&1 &
    player=$!
  fi
  sleep 1

  local environment=(HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config"
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" LUMIVID_LIBRARY_DIR="$home/library"
    GSETTINGS_BACKEND=memory PULSE_RUNTIME_PATH="$home/pulse"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" QT_QPA_PLATFORM=xcb DISPLAY="$display"
    QT_LOGGING_RULES='lumivid.*.info=true' QT_MESSAGE_PATTERN='%{time process} %{category}: %{message}')
  env "${environment[@]}" taskset -c "$cpus" "$app" >"$home/first.log" 2>&1 &
  pid=$!
  if ! wait_for 60 env DISPLAY="$display" xdotool search --onlyvisible --name '^Lumivid$'; then
    echo "failed no-window"
  else
    sleep 1
    for ((i = 0; i < busy_count; ++i)); do
      taskset -c "$cpus" bash -c 'while :; do :; done' &
      busy+=($!)
    done
    env "${environment[@]}" taskset -c "$other" "$app" --toggle-recording >/dev/null 2>&1 || true
    local bar=""
    for _ in $(seq 1 100); do
      bar="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Lumivid Recording Bar$' 2>/dev/null | head -1 || true)"
      [[ -n "$bar" ]] && break
      sleep 0.1
    done
    [[ -n "$bar" ]] && DISPLAY="$display" xdotool windowactivate --sync "$bar" key --clearmodifiers Return 2>/dev/null
    # The kill, timed from the journal's first frame on the monotonic clock, by a program of its
    # own on the other processors.
    local killed
    killed="$("${timer[@]}" python3 - "$home/library" "$at" "$pid" "$display" "$click_at" "$home/clicks.txt" <<'EOF'
import glob, os, signal, subprocess, sys, time
library, at, pid = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
display, click_at, clicks_file = sys.argv[4], [float(c) for c in sys.argv[5].split()], sys.argv[6]
deadline = time.monotonic() + 60
first = None
while first is None and time.monotonic() < deadline:
    for journal in glob.glob(os.path.join(library, "*", "*", "recording.journal")):
        try:
            for line in open(journal):
                if line.startswith("first ") and line.endswith("\n"):
                    first = float(line.split()[1])
        except OSError:
            pass
    if first is None:
        time.sleep(0.005)
if first is None:
    print("no-first-frame")
    sys.exit(0)
seen = time.monotonic() - first
# The clicks before the kill, each at a place of its own: when xdotool began and when it had
# made it, on the movie's clock.
with open(clicks_file, "w") as out:
    for k, c in enumerate(c for c in click_at if c < at):
        time.sleep(max(0.0, first + c - time.monotonic()))
        x, y = 100 + 150 * k, 100 + 100 * k
        began = time.monotonic() - first
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=dict(os.environ, DISPLAY=display),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out.write("%.4f %.4f %d %d\n" % (began, time.monotonic() - first, x, y))
time.sleep(max(0.0, first + at - time.monotonic()))
# Each thread's processor time up to the kill (clock ticks), for where the time went.
threads = []
for task in glob.glob("/proc/%d/task/*" % pid):
    try:
        stat = open(task + "/stat").read()
        fields = stat[stat.rindex(")") + 2:].split()
        threads.append((int(fields[11]) + int(fields[12]), "nice %s" % fields[16], task.rsplit("/", 1)[1],
                        stat[stat.index("(") + 1:stat.rindex(")")]))
    except (OSError, ValueError):
        pass
os.kill(pid, signal.SIGKILL)
with open(os.path.join(os.path.dirname(library), "threads.txt"), "w") as out:
    for ticks, nice, tid, name in sorted(threads, reverse=True):
        out.write("%6d %s %s %s\n" % (ticks, nice, tid, name))
print("%.3f %.3f" % (time.monotonic() - first, seen))
EOF
)"
    wait "$pid" 2>/dev/null || true
    for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
    local seen="${killed#* }"
    killed="${killed%% *}"
    if [[ "$killed" == no-first-frame ]]; then
      echo "failed no-first-frame"
    else
      local reel bytes=0 left=0 kept="" recovered=0 outcome
      reel="$(reel_folder "$home")"
      if [[ -n "$reel" && -f "$reel/raw.mov" ]]; then
        bytes=$(stat -c %s "$reel/raw.mov")
        left=$(seconds "$reel/raw.mov")
        [[ -n "${KEEP_LOGS:-}" ]] && cp "$reel/raw.mov" "$home/raw-at-kill.mov"
      fi
      # The next start, on a quiet machine: its scan rebuilds the reel or removes the folder.
      env "${environment[@]}" taskset -c "$cpus" "$app" >"$home/next.log" 2>&1 &
      pid=$!
      wait_for 60 grep -q "The library lists" "$home/next.log" || true
      local until=$((SECONDS + 60))
      while ((SECONDS < until)); do
        reel="$(reel_folder "$home")"
        [[ -z "$reel" ]] && break
        [[ -f "$reel/project.json" && ! -f "$reel/recording.journal" ]] && break
        sleep 0.2
      done
      sleep 0.5
      reel="$(reel_folder "$home")"
      if [[ -n "$reel" && -f "$reel/project.json" ]]; then
        recovered=$(seconds "$reel/raw.mov")
        outcome=recovered
      elif [[ -z "$reel" ]]; then
        outcome=removed
      else
        outcome=left
      fi
      kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
      kept="$(awk -v k="$killed" -v r="$recovered" -v m="$most_lost" \
        'BEGIN { printf "lost %.2f s, %s", k - r, (k - r <= m) ? "within " m " s" : "OVER " m " s" }')"
      local clicked="no clicks"
      if [[ -s "$home/clicks.txt" ]]; then
        clicked="$(python3 - "$reel/events.json" "$home/clicks.txt" "$click_off" "$recovered" <<'EOF'
import json, sys
events_file, clicks_file, bound, movie = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
made = [[float(v) for v in line.split()] for line in open(clicks_file) if line.strip()]
try:
    held = json.load(open(events_file)).get("clicks", [])
except (OSError, ValueError):
    held = []
# How far each click the reel holds lies outside the moments xdotool was making it.
off = [max(0.0, m[0] - row[0], row[0] - m[1]) for row, m in zip(held, made)]
reached = sum(1 for m in made if m[1] < movie)
worst = max(off) if off else 0.0
verdict = "within %g s" % bound if worst <= bound and len(held) >= reached else "OVER %g s" % bound
print("%d of %d clicks held (%d before the movie's end), the furthest %.3f s off, %s" %
      (len(held), len(made), reached, worst, verdict))
EOF
)"
      fi
      printf 'kill at %s s (first frame in the journal after %s s): raw.mov %7d bytes playing %.2f s at the kill; next start: %s, %.2f s (%s); %s\n' \
        "$killed" "$seen" "$bytes" "$left" "$outcome" "$recovered" "$kept" "$clicked"
    fi
  fi
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # ffplay may hang on a server going away under it, deaf to SIGTERM.
  [[ -n "$player" ]] && kill -KILL "$player" 2>/dev/null || true
  kill "$wm" "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  if [[ -n "${KEEP_LOGS:-}" ]]; then
    mkdir -p "$work/run-$at-$n" && cp -r "$home/first.log" "$home/next.log" "$home"/raw-at-kill.mov "$home/threads.txt" "$work/run-$at-$n/" 2>/dev/null || true
  fi
  rm -rf "$home"
}

echo "application on processors $cpus with $busy_count spinning processes there ($busy_per_cpu a processor);" \
  "X server, window manager, picture ($content, $size) and timing on $other; load $(cut -d' ' -f1 /proc/loadavg)"
status=0
for at in $kill_at; do
  for ((n = 1; n <= runs; ++n)); do
    line="$(run "$at" "$n")"
    echo "$line"
    [[ "$line" == *OVER* || "$line" == failed* ]] && status=1
  done
done
exit "$status"
