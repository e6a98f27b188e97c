"""Fails when code below the shell reaches the application's shared toaster, settings store or
library.

Every object that tells the user something or keeps a preference is handed the toaster and the
settings store it uses, through its constructor or its services struct (EditorServices,
LibraryServices, RecorderServices, RenderSheetServices), so that a test hands in instances of its
own and nothing depends on which toaster happens to be the shared one. The library is handed in
the same way. Only the places that make the real objects take the shared ones:
  - the application's start-up (LumividApp::main), which hands them to everything below it;
  - the definitions of Toaster::shared(), SettingsStore::shared() and Library::shared() themselves;
  - the library's and the recording controller's own shared instances, made on first use with
    the application's settings (and, for the recorder, its toaster).
Anywhere else in app/, kit/, core/ or platform/, a call of `Toaster::shared()`,
`SettingsStore::shared()` or `Library::shared()` is printed as file:line and the check fails.
Comments may name them.

Usage: python3 scripts/check-shared-services.py [source folder]
"""

import os
import re
import sys

_CHECKED = ("app", "kit", "core", "platform")
_SOURCE_SUFFIXES = (".cpp", ".h")

# The composition roots, and why each may take the shared instances.
_ALLOWED = {
    "app/shell/lumivid_app.cpp": "the application's start-up",
    "app/polish/toaster.cpp": "Toaster::shared() itself",
    "app/settings/settings_store.cpp": "SettingsStore::shared() itself",
    "app/library_model/library_shared.cpp": "Library::shared(), made on first use",
    "app/recorder/recorder_services.cpp": "RecordingController::shared(), made on first use",
}

_CALL = re.compile(r"\b(Toaster|SettingsStore|Library)\s*::\s*shared\s*\(")
# Comments and string literals, blanked out (newlines kept, so lines still count) before looking.
_NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def _blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def calls(path):
    """Each call of a shared() in the file's code: (line, type name)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = _NOT_CODE.sub(_blank, f.read())
    return [(code.count("\n", 0, m.start()) + 1, m.group(1)) for m in _CALL.finditer(code)]


def files(root):
    for top in _CHECKED:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(_SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    failures, checked = 0, 0
    for path in files(root):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        checked += 1
        if relative in _ALLOWED:
            continue
        for line, name in calls(path):
            print(f"{relative}:{line}: calls {name}::shared() (take it through the constructor or the services struct)")
            failures += 1
    if failures:
        print(f"{failures} call(s) of the shared toaster or settings store outside the application's start-up.")
        return 1
    print(f"Only the start-up takes the shared toaster and settings store: {checked} files checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
