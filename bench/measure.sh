# Sourced by the benchmark scripts.
#
# Wall time and CPU time (user + system) in seconds and peak memory in MiB of a command, from
# /usr/bin/time -v. On a busy machine the CPU time is the steadier figure. The command's own
# output goes to <log>.out.
measure() {
  local log="$1"; shift
  /usr/bin/time -v "$@" >"$log.out" 2>"$log"
  local wall cpu rss
  wall=$(sed -nE 's/.*Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (.*)/\1/p' "$log" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  cpu=$(sed -nE 's/.*(User|System) time \(seconds\): ([0-9.]+)/\2/p' "$log" |
    awk '{ s += $1 } END { print s }')
  rss=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$log")
  echo "$wall $cpu $((rss / 1024))"
}
