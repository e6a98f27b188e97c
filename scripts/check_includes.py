"""Checks that every source file includes only what its CMake target links, so the layers' arrows
hold in the code and not only in the build.

A file may include a header of ours, in quotes or in angle brackets alike, when the header belongs
to its own target or to a target its target links (with what those pass on through their PUBLIC
links, as CMake passes them on): the editor's model, whose target links the engine, the
interface's motion and the settings store, may include those, but not the design system's
widgets, the library, its own presenter, the editor window or the shell, which stand on it. A
header belongs to the targets that list it; one that no target lists (a test's fixture) belongs to
the targets that compile the files beside it. A test may include any of the tests' own headers,
which are shared helpers.
The platform is one target, whose folders keep arrows of their own: each folder may include its
own headers and those of the folders its row in _FOLDERS names (the Wayland capture hands the
stream's pointer down to the pointer's relay, never the other way round), and the files at its top,
which put the services together, any of them. A folder with no row fails the check, so a new one
gets its rule when it is made.
The libraries of others follow the same links: FFmpeg's headers only where FFmpeg is linked
(core/media and what stands on it, the platform's device inputs), Qt Widgets only where Qt
Widgets is, X11 and xcb only where xcb is.
The targets are read from the CMakeLists.txt files (scripts/cmake_targets.py) for every configure
preset, so this runs before anything is configured. Prints each include that reaches past
its target's links as file:line and fails when there is one.

Usage: python3 scripts/check_includes.py [source folder]
"""

import os
import re
import sys

# The checks run from the source tree in CI: they leave no compiled module behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cmake_targets  # noqa: E402
import source_tree  # noqa: E402

# The folders whose files are checked, and the one whose headers only tests may share.
_CHECKED = ("core", "platform", "kit", "app", "tests")
_TESTS = "tests"
_SOURCE_SUFFIXES = (".cpp", ".h")

_INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Each library of others the checker guards: the headers it brings, and the link names that bring
# them.
_LIBRARIES = (
    ("FFmpeg", re.compile(r"^(libav|libsw|libpostproc)"), ("PkgConfig::FFMPEG", "PkgConfig::AVDEVICE")),
    ("Qt Widgets",
     re.compile(r"^(QtWidgets/|QWidget|QApplication|QAbstractButton|QLabel|QPushButton|QDialog|QMainWindow|"
                r"QStyle|QMenu|QSystemTrayIcon|QMessageBox|Q[VH]BoxLayout|QGridLayout|QLayout|QScrollArea|"
                r"QLineEdit|QCheckBox|QSlider|QToolButton|QGraphics)"),
     ("Qt6::Widgets",)),
    ("X11", re.compile(r"^(X11/|xcb/)"), ("PkgConfig::XCB", "PkgConfig::XCB_XTEST", "PkgConfig::XCB_XTEST_FAULTS")),
)

# The folders of one target that keep to arrows of their own: the folders each may include besides
# itself. Every folder under a prefix listed here needs a row.
_FOLDER_PREFIXES = ("platform/",)
_FOLDERS = {
    "platform/common": (),
    "platform/desktop": ("platform/common",),
    "platform/devices": ("platform/common",),
    "platform/hot_key": ("platform/common",),
    "platform/pointer": ("platform/common",),
    "platform/screen": ("platform/common",),
    "platform/screen_cast": ("platform/common", "platform/screen", "platform/pointer"),
}


class Layers:
    """What each file of the tree may include, from the targets of the given presets."""

    def __init__(self, root):
        self.root = root
        self.owners = {}  # path -> names of the targets that compile or list it
        self.reach = {}  # target name -> names of the targets whose headers it may include
        self.outside = {}  # target name -> the link names of others' libraries it reaches
        self.include_dirs = [root]
        self._resolved = {}  # (header, folder looked in first) -> the file it names
        for preset in cmake_targets.configure_presets(root):
            project = cmake_targets.Project(root, cmake_targets.preset_cache(root, preset))
            for name, target in project.targets.items():
                for path in target.sources + target.interface_sources:
                    self.owners.setdefault(path, set()).add(name)
                closure = project.usage_closure(name)
                self.reach.setdefault(name, set()).update(t.name for t in closure)
                links = self.outside.setdefault(name, set())
                for i, t in enumerate(closure):
                    kinds = ("PUBLIC", "PRIVATE") if i == 0 else ("PUBLIC", "INTERFACE")
                    for kind in kinds:
                        links.update(project.aliases.get(link, link) for link in t.links[kind])
                for dirs in target.include_dirs.values():
                    self.include_dirs += [d for d in dirs if d not in self.include_dirs]
        # A header no target lists belongs to the targets that compile the files beside it.
        by_folder = {}
        for path, names in self.owners.items():
            by_folder.setdefault(os.path.dirname(path), set()).update(names)
        for path in self.files():
            if path not in self.owners and os.path.dirname(path) in by_folder:
                self.owners[path] = set(by_folder[os.path.dirname(path)])

    def files(self):
        return source_tree.source_files(self.root, _CHECKED, _SOURCE_SUFFIXES)

    def is_test(self, path):
        return self.top(path) == _TESTS

    def top(self, path):
        """The first folder of `path` (an absolute path) below the root."""
        return os.path.relpath(path, self.root).split(os.sep)[0]

    def resolve(self, header, including, quoted=True):
        """The file of ours an include names, or None for a header of others. A quoted name is
        looked for beside the including file first, as the compiler does; an angle-bracketed one
        only in the include folders, where the compiler finds ours just the same."""
        key = (header, os.path.dirname(including) if quoted else None)
        if key not in self._resolved:
            self._resolved[key] = self._find(header, key[1])
        return self._resolved[key]

    def _find(self, header, beside):
        folders = ([beside] if beside is not None else []) + self.include_dirs
        for folder in folders:
            path = os.path.normpath(os.path.join(folder, header))
            if os.path.isfile(path):
                return path if self.top(path) in _CHECKED else None
        return None

    def folder(self, path):
        """The guarded folder `path` lies in (its first two parts under a prefix of _FOLDER_PREFIXES),
        or None for a file outside them or at their top."""
        relative = os.path.relpath(path, self.root).replace(os.sep, "/")
        for prefix in _FOLDER_PREFIXES:
            if relative.startswith(prefix) and "/" in relative[len(prefix):]:
                return prefix + relative[len(prefix):].split("/")[0]
        return None

    def folder_problem(self, path, header):
        """Why `path` may not include `header` by its folder's row, or None when it may."""
        own = self.folder(path)
        if own is None:
            return None
        if own not in _FOLDERS:
            return f"{own} has no row in the folders' table of scripts/check_includes.py"
        relative = os.path.relpath(header, self.root).replace(os.sep, "/")
        if not any(relative.startswith(prefix) for prefix in _FOLDER_PREFIXES):
            return None
        theirs = self.folder(header)
        if theirs == own or theirs in _FOLDERS[own]:
            return None
        allowed = ", ".join(_FOLDERS[own]) or "no other folder"
        return f"{own} may include {allowed}, not {theirs or 'the files at the top'}"

    def problems(self, path):
        """Each include of the file that its targets do not link: (line, header, why)."""
        targets = self.owners.get(path)
        if not targets:
            return []
        found = []
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, text in enumerate(lines, 1):
            m = _INCLUDE.match(text)
            if not m:
                continue
            quoted = m.group(1) is not None
            name = m.group(1) if quoted else m.group(2)
            written = f'"{name}"' if quoted else f"<{name}>"
            # A header of ours keeps to the targets' links in either form: brackets hide nothing.
            header = self.resolve(name, path, quoted)
            if header is not None:
                if header == path:
                    continue
                if self.is_test(path) and self.is_test(header):
                    continue
                folder_why = self.folder_problem(path, header)
                if folder_why:
                    found.append((number, written, folder_why))
                    continue
                owners = self.owners.get(header, set())
                # A file compiled into several targets keeps to what each of them links.
                missing = sorted(t for t in targets if not owners & self.reach[t])
                if missing:
                    why = f"{', '.join(missing)} links none of {', '.join(sorted(owners)) or 'its targets'}"
                    found.append((number, written, why))
                continue
            for library, headers, links in _LIBRARIES:
                if headers.match(name):
                    missing = sorted(t for t in targets if not self.outside[t] & set(links))
                    if missing:
                        found.append((number, written, f"{', '.join(missing)} links no {library}"))
        return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers = Layers(root)
    failures, checked = 0, 0
    for path in layers.files():
        if path not in layers.owners:
            continue
        checked += 1
        for number, header, why in layers.problems(path):
            print(f"{os.path.relpath(path, root)}:{number}: includes {header} ({why})")
            failures += 1
    if failures:
        print(f"{failures} include(s) reach past what their target links.")
        return 1
    print(f"Includes follow the targets' links: {checked} files of {len(layers.reach)} targets checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
