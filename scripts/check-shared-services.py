"""Fails when code other than the application's start-up reaches for a shared object.

The application's shared objects (the toaster, the settings store, the library, the render runs,
and any other `X::shared()`) are made once, by the start-up, and
handed to every object that uses them, through its constructor or its services struct
(LumividApp::Services, EditorServices, LibraryServices, RecorderServices, RenderSheetServices), so
that a test hands in instances of its own and nothing depends on which instance happens to be
the shared one. Only these may call a `shared()`:
  - the composition root, app/shell/lumivid_app.cpp (LumividApp::main and platformServices),
    which makes the real objects and hands them down;
  - the library's own shared instance, made on first use with the shared settings;
  - the kit's demo anchors, a registry every widget's demoAnchor() fills, which the walkthrough
    and the tests read;
  - one file's own registry, kept in its anonymous namespace.
The definition of a `shared()` itself is no call. Anywhere else in app/, kit/, core/, platform/,
tests/ or bench/, a call of a `shared()` is printed as file:line and the check fails. Comments
and texts may name them.

Usage: python3 scripts/check-shared-services.py [source folder]
"""

import os
import re
import sys

# The checks run from the source tree in CI: they leave no compiled module behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402

_CHECKED = ("app", "kit", "core", "platform", "tests", "bench")
_SOURCE_SUFFIXES = (".cpp", ".h")

# The composition root, which may take every shared object.
_ROOT = "app/shell/lumivid_app.cpp"

# Files that may call the shared() of the types named, and why.
_ALLOWED = {
    "app/library_model/library_shared.cpp": ({"SettingsStore"}, "Library::shared(), made on first use"),
    "core/playback/speaker_output.cpp": ({"ClosingSpeakers"}, "the file's own list of closing speakers"),
}

# Shared by design wherever they are used: the kit's registry of on-screen rectangles.
_EVERYWHERE = {"DemoAnchors"}

_CALL = re.compile(r"\b([A-Za-z_]\w*)\s*::\s*shared\s*\(")
# `X& X::shared(`: the definition, not a call.
_DEFINITION = re.compile(r"\b(\w+)\s*[&*]\s*\1\s*::\s*shared\s*\($")
def calls(path):
    """Each call of a shared() in the file's code: (line, type name)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = source_tree.code_only(f.read())
    return [
        (code.count("\n", 0, m.start()) + 1, m.group(1))
        for m in _CALL.finditer(code)
        if not _DEFINITION.search(code, max(0, m.start() - 200), m.end())
    ]


def files(root):
    return source_tree.source_files(root, _CHECKED, _SOURCE_SUFFIXES)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    failures, checked = 0, 0
    for path in files(root):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        checked += 1
        if relative == _ROOT:
            continue
        allowed = _ALLOWED.get(relative, (set(), ""))[0] | _EVERYWHERE
        for line, name in calls(path):
            if name in allowed:
                continue
            print(f"{relative}:{line}: calls {name}::shared() (take it through the constructor or the services struct)")
            failures += 1
    if failures:
        print(f"{failures} call(s) of a shared object outside the application's start-up.")
        return 1
    print(f"Only the start-up takes the shared objects: {checked} files checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
