#!/usr/bin/env bash
# Sourced by the benchmark scripts that drive the application from outside.

# wait_for <seconds> <command...>: until the command prints something; prints it.
wait_for() {
  local until=$((SECONDS + $1)) out
  shift
  while ((SECONDS < until)); do
    out="$("$@" || true)"
    if [[ -n "$out" ]]; then
      echo "$out"
      return 0
    fi
    sleep 0.2
  done
  return 1
}
