"""Fails when a file-local name is defined in two source files of one CMake target.

The sanitizer builds are unity builds: CMake compiles a target's sources sixteen to a file, and
which sixteen depends on how many the target has. Two files of a target that each define, say,
`kSpacing` in their anonymous namespace compile today only because they land in different
batches; a file added to the target reshuffles the batches and breaks files nobody touched.
So no two files of a target may define the same file-local name, whichever batches they are in:
  - functions, variables, constants and types in an anonymous namespace, and the enumerators of
    such an unscoped enumeration;
  - `static` functions and variables at namespace scope;
  - types and variables a source file defines at namespace scope in a named namespace (nothing
    outside the file can see a type defined in it, and a namespace-scope constant has internal
    linkage);
  - macros a source file defines and does not undefine again.
Overloads count as the same name: two files' `indexOf(Corner)` and `indexOf(Section)` build, but
a call that converts its argument may then find both. Left alone are the names a library decides
(operators, GoogleTest's PrintTo, qHash, swap), macro calls that look like definitions
(TEST_F(...) { ... }), and aliases that name the same type in the same namespace, which C++ lets
a file declare again. A name counts once per file; a file compiled on its own
(SKIP_UNITY_BUILD_INCLUSION) is left out.
The targets and their files are read from the CMakeLists.txt files (scripts/cmake_targets.py),
for every configure preset that makes a unity build, so it runs before anything is built. The
names come from Universal Ctags.

Usage: python3 scripts/check-unity-names.py [source folder]
"""

import os
import re
import sys

# The checks run from the source tree in CI: they leave no compiled module behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cmake_targets  # noqa: E402
import source_tree  # noqa: E402
from source_tree import ctags_program  # noqa: E402

_TYPE_KINDS = {"class", "struct", "union", "enum", "typedef"}
# Names a library chooses, found by overload resolution or argument-dependent lookup.
_LIBRARY_NAMES = {"PrintTo", "qHash", "swap"}
_SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx")


def unity_targets(root):
    """Each unity-built target's files that go into its unity files, over every unity preset."""
    targets = {}
    for preset in cmake_targets.unity_presets(root):
        project = cmake_targets.Project(root, cmake_targets.preset_cache(root, preset))
        for name in project.targets:
            files = targets.setdefault(name, [])
            for path in project.compiled_sources(name):
                if path.endswith(_SOURCE_SUFFIXES) and path not in project.unity_skipped and path not in files:
                    files.append(path)
    return targets


def read_tags(paths):
    """Universal Ctags' tags of the files, one JSON object each."""
    return source_tree.read_tags(paths, ("--fields=+nKsSeE-P", "--fields-C++=+{properties}", "--extras=+F"))


def file_local_names(paths):
    """For each file, its file-local names: the line each is first defined on, and for an alias
    the namespace and type it names (None for anything else)."""
    tags = read_tags(paths)
    # Unscoped enumerations, by their full name, whose enumerators join the enclosing scope.
    enums = {}
    for tag in tags:
        if tag["kind"] == "enum":
            scope = tag.get("scope")
            full = f"{scope}::{tag['name']}" if scope else tag["name"]
            enums[(tag["path"], full)] = tag
    undefined = {}
    names = {path: {} for path in paths}

    def add(path, name, line, alias=None):
        names[path].setdefault(name, (line, alias))

    for tag in tags:
        path, name, kind = tag["path"], tag["name"], tag["kind"]
        scope, scope_kind = tag.get("scope", ""), tag.get("scopeKind")
        line = tag.get("line", 0)
        if name.startswith("__anon") or name.startswith("operator") or name in _LIBRARY_NAMES:
            continue
        if kind == "macro":
            if path not in undefined:
                with open(path, encoding="utf-8", errors="replace") as f:
                    undefined[path] = set(re.findall(r"^\s*#\s*undef\s+(\w+)", f.read(), re.M))
            if name not in undefined[path]:
                add(path, name, line)
            continue
        if kind == "enumerator":
            enum = enums.get((path, scope))
            if enum is None or "scopedenum" in enum.get("properties", ""):
                continue
            if enum.get("scopeKind") not in (None, "namespace"):
                continue
            add(path, name, line)
            continue
        if scope_kind not in (None, "namespace"):
            continue
        if kind == "function" and re.fullmatch(r"[A-Z][A-Z0-9_]*", name):
            continue
        parts = scope.split("::") if scope else []
        anonymous = any(part.startswith("__anon") for part in parts)
        static = "static" in tag.get("properties", "").split(",")
        if kind == "typedef":
            named_scope = "::".join(part for part in parts if not part.startswith("__anon"))
            add(path, name, line, (named_scope, tag.get("typeref", "")))
        elif kind in _TYPE_KINDS or kind == "variable" or (kind == "function" and (anonymous or static)):
            add(path, name, line)
    return names


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    if ctags_program() is None:
        print("check-unity-names: needs Universal Ctags (Debian: universal-ctags; scripts/install-deps.sh "
              "installs it)")
        return 2
    targets = unity_targets(root)
    paths = sorted({p for files in targets.values() for p in files})
    names = file_local_names(paths)
    clashes = 0
    for target in sorted(targets):
        defined = {}
        for path in targets[target]:
            for name, (line, alias) in names.get(path, {}).items():
                defined.setdefault(name, []).append((path, line, alias))
        for name in sorted(defined):
            places = defined[name]
            if len(places) < 2:
                continue
            aliases = {alias for _, _, alias in places}
            if len(aliases) == 1 and None not in aliases:
                continue
            clashes += 1
            print(f"{target}: `{name}` is file-local in {len(places)} of its files, which a unity build may compile "
                  "as one:")
            for path, line, _ in places:
                print(f"  {os.path.relpath(path, root)}:{line}")
    if clashes:
        print(f"{clashes} file-local name(s) defined twice in a target: name each for what it is (kMenuSpacing, "
              "not kSpacing), or put one helper in a header both files include.")
        return 1
    print(f"File-local names are each defined once per target: {len(targets)} targets, {len(paths)} source files.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
