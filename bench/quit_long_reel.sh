#!/usr/bin/env bash
# The seconds from SIGTERM to the end of the application with a 30-minute reel open in its
# editor: as the editor shows (its pictures still being made), once it has settled, and while the
# reel renders. The runs are the end-to-end quit test's own (lumivid_quit_e2e_tests, each case on
# an X server with openbox of its own; the reel is opened with a click on its card), which
# records each quit's seconds (`quitSeconds`) and checks only that the quit was clean. Run it
# alone on the machine: the figure is a time.
#
# Usage: bench/quit_long_reel.sh [runs]                             (default 3)
# BUILD_DIR: the build with the tests and the application (default build/release configured with
# the tests on; build/asan gives the sanitizer build's figures). CPUS: the processors the test may
# use (taskset -c, e.g. 0,1; default all). Needs Xvfb, openbox, xdotool, ffmpeg and python3.
#
# Goal: under 3 s in the Release build, as a user waits for a quit (9 s in the sanitizer builds,
# which run the application about three times slower).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${1:-3}"
build="${BUILD_DIR:-$here/../build/release}"
program="$build/tests/e2e/lumivid_quit_e2e_tests"
cpus="${CPUS:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[[ -x "$program" ]] || { echo "missing $program (build the target lumivid_quit_e2e_tests)" >&2; exit 1; }
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")

for ((run = 1; run <= runs; ++run)); do
  "${pin[@]}" "$program" --gtest_filter='Moments/QuitWithALongReel.*' \
    --gtest_output="json:$work/run$run.json" >"$work/run$run.log" 2>&1 || {
    echo "run $run failed (a quit that was not clean):" >&2
    tail -30 "$work/run$run.log" >&2
    exit 1
  }
done

python3 - "$work" "$runs" <<'EOF'
import json, sys
work, runs = sys.argv[1], int(sys.argv[2])
seconds = {}
for run in range(1, runs + 1):
    with open(f"{work}/run{run}.json") as f:
        for suite in json.load(f)["testsuites"]:
            for test in suite["testsuite"]:
                if "quitSeconds" in test:
                    seconds.setdefault(test["name"].split("/")[-1], []).append(float(test["quitSeconds"]))
print(f"{'moment':<24} seconds from SIGTERM to the end, each run")
for moment, taken in seconds.items():
    print(f"{moment:<24} " + ", ".join(f"{t:.2f}" for t in taken) + f"   (longest {max(taken):.2f})")
EOF
