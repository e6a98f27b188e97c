#!/usr/bin/env python3
"""What one half of `make test` ran, from ctest's JUnit file (the test presets' outputJUnitFile).

Prints one line: the ctest tests that passed, were skipped and failed, with the names of the
skipped and failed ones; then, when some passed run skipped GoogleTest tests inside it (a shard
of a dozen tests in which one called GTEST_SKIP), their names. ctest's own "100% tests passed"
counts a skipped test as passed; this does not.

    scripts/test-summary.py build/asan/Testing/results.xml
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest's line for each test it skipped: "[  SKIPPED ] Suite.Test (0 ms)"; the summary's
# list at the end repeats the names without a time, so only the timed lines are counted.
SKIPPED_LINE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.M)


def names(tests):
    return ", ".join(tests)


def main(path):
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"no test results ({error})")
        return 1
    passed, skipped, failed, inside = [], [], [], []
    for case in root.iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status")
        if status == "notrun" or case.find("skipped") is not None:
            skipped.append(name)
        elif status == "fail" or case.find("failure") is not None:
            failed.append(name)
        else:
            passed.append(name)
            inside += [f"{test} (in {name})" for test in SKIPPED_LINE.findall(case.findtext("system-out") or "")]
    line = f"{len(passed)} passed, {len(skipped)} skipped"
    if skipped:
        line += f" ({names(skipped)})"
    line += f", {len(failed)} failed"
    if failed:
        line += f" ({names(failed)})"
    print(line)
    if inside:
        print(f"    and skipped inside runs that passed ({len(inside)}): {names(inside)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
