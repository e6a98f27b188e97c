#!/usr/bin/env bash
# `make test`: the address-sanitizer half, then the thread-sanitizer half, each built and then
# run, with the time every step took printed at the end, also when a step fails (the steps after
# a failed one do not run), and what each half's tests came to: passed, skipped (by name) and
# failed, from ctest's results (scripts/test-summary.py). Exits with the first failed step's status.
#
#   scripts/run-tests.sh            (make test runs it after installing the packages)
set -uo pipefail
cd "$(dirname "$0")/.."

steps=(build-asan check-asan build-tsan check-tsan)
declare -A took
status=0
started=$(date +%s)
# ctest's results of each half, written afresh by its run: a half that did not run shows none.
declare -A results=([check-asan]=build/asan/Testing/results.xml [check-tsan]=build/tsan/Testing/results.xml)
rm -f "${results[@]}"
for step in "${steps[@]}"; do
  begin=$(date +%s)
  make --no-print-directory "$step"
  status=$?
  took[$step]=$(($(date +%s) - begin))
  [ "$status" -eq 0 ] || { failed=$step; break; }
done

clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
cell() { if [ -n "${took[$1]+set}" ]; then clock "${took[$1]}"; else printf 'not run'; fi; }
echo
echo "make test on $(nproc) processors:"
printf '  address sanitizer   build %-9s tests %s\n' "$(cell build-asan)" "$(cell check-asan)"
printf '  thread sanitizer    build %-9s tests %s\n' "$(cell build-tsan)" "$(cell check-tsan)"
printf '  in all              %s' "$(clock $(($(date +%s) - started)))"
[ "$status" -eq 0 ] && echo || echo ", ended by the failed step ${failed}"
# ctest's own summary counts a skipped test as passed; this one tells them apart.
summary() {
  if [ -f "${results[$1]}" ]; then python3 scripts/test-summary.py "${results[$1]}"; else echo 'not run'; fi
}
echo "tests:"
echo "  address sanitizer   $(summary check-asan)"
echo "  thread sanitizer    $(summary check-tsan)"
exit "$status"
