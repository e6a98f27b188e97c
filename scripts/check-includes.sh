#!/usr/bin/env bash
# Checks that every source file includes only what its CMake target links, each module's rule
# read from its target's links (scripts/check_includes.py says how).
# Usage: scripts/check-includes.sh [source folder]
set -euo pipefail
exec python3 "$(dirname "$0")/check_includes.py" "$@"
