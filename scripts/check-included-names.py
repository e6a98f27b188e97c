"""Fails when a source file uses a name that only a header it does not include declares.

The sanitizer builds are unity builds: a file there sees whatever the files compiled before it
in its batch included, so a missing include goes unnoticed until the file is compiled on its own,
as the release build (`make run`) compiles every file. This check finds the common case without
compiling anything: a file that names a free function, type or variable declared at namespace
scope in one of the tree's headers, or a Qt class, without reaching the header that declares it
through its includes (Qt's own headers followed too).

To stay quiet where it cannot be sure, it looks only at names the tree uses for nothing else (no
member, local, parameter, enumerator or macro of that name anywhere, and no file-local definition
in the file itself), and only at uses not qualified by `.`, `->` or `::`. A type declared ahead
(`class Library;`) is enough for a use that needs no more of it (not `Library::`, `Library(`,
`Library{`, `Library name` or `new Library`). The tags come from Universal Ctags.

Usage: python3 scripts/check-included-names.py [source folder]
"""

import os
import re
import subprocess
import sys

# The checks run from the source tree in CI: they leave no compiled module behind in it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_tree  # noqa: E402

_FOLDERS = ("app", "core", "platform", "kit", "tests", "bench", "tools")
_SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx")
_HEADER_SUFFIXES = (".h", ".hpp")
# Where an include's path may start, besides the file's own folder: the tree, the kit's headers
# ("pivora/…") and the tests' support ("support/…").
_INCLUDE_ROOTS = ("", "kit", "tests")
_FREE_KINDS = {"function", "prototype", "class", "struct", "union", "enum", "typedef", "variable", "externvar"}
_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
_FORWARD = re.compile(r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)\s*(?::\s*[\w:]+\s*)?;")
_ALIAS = re.compile(r"\busing\s+(\w+)\s*=|\btypedef\b[^;{}]*?\b(\w+)\s*;")
_IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def tree_files(root):
    files = source_tree.source_files(root, _FOLDERS, _SOURCE_SUFFIXES + _HEADER_SUFFIXES)
    return [os.path.relpath(path, root) for path in files]


def read_tags(root, paths):
    return source_tree.read_tags(paths, ("--fields=+nKsSeE-P", "--kinds-C++=+lpxzZNUd"), cwd=root)


def is_free(tag):
    return tag.get("kind") in _FREE_KINDS and tag.get("scopeKind", "namespace") == "namespace"


def resolve(including, written, known, by_ending):
    for base in [os.path.dirname(including)] + list(_INCLUDE_ROOTS):
        path = os.path.normpath(os.path.join(base, written))
        if path in known:
            return path
    # A test folder's own include path (its support headers by their plain names): the one file
    # of the tree with that ending, if only one has it.
    matches = by_ending.get(os.path.basename(written), [])
    matches = [m for m in matches if m.endswith("/" + written)]
    return matches[0] if len(matches) == 1 else None


def qt_headers():
    """Qt's headers: the folder that holds its modules, and each class's forwarding header
    (QtCore/QString) by class name. None when Qt's headers are not installed."""
    try:
        run = subprocess.run(["pkg-config", "--variable=includedir", "Qt6Core"], capture_output=True, text=True)
        root = run.stdout.strip()
    except OSError:
        root = ""
    if not root or not os.path.isdir(os.path.join(root, "QtCore")):
        return None, {}
    classes = {}
    for module in sorted(os.listdir(root)):
        folder = os.path.join(root, module)
        if not module.startswith("Qt") or not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            if re.fullmatch(r"Q[A-Z]\w*", name):
                classes.setdefault(name, os.path.join(module, name))
    return root, classes


class Headers:
    """The includes of the tree's files and of Qt's headers, followed on demand."""

    def __init__(self, texts, qt_root, qt_classes):
        self.texts = texts
        self.known = set(texts)
        self.by_ending = {}
        for path in texts:
            self.by_ending.setdefault(os.path.basename(path), []).append(path)
        self.qt_root = qt_root
        self.qt_classes = qt_classes
        self.includes = {}
        self.closures = {}

    def text(self, path):
        if path not in self.texts:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.texts[path] = f.read()
            except OSError:
                self.texts[path] = ""
        return self.texts[path]

    def resolve(self, including, written):
        if including in self.known:
            found = resolve(including, written, self.known, self.by_ending)
            if found:
                return found
        if not self.qt_root:
            return None
        if including not in self.known:  # a Qt header: beside it, or from Qt's folder
            beside = os.path.normpath(os.path.join(os.path.dirname(including), written))
            if os.path.isfile(beside):
                return beside
        if "/" in written:
            path = os.path.join(self.qt_root, written)
            return path if os.path.isfile(path) else None
        forwarding = self.qt_classes.get(written)
        return os.path.join(self.qt_root, forwarding) if forwarding else None

    def included(self, path):
        if path not in self.includes:
            found = (self.resolve(path, w) for w in _INCLUDE.findall(self.text(path)))
            self.includes[path] = [p for p in found if p]
        return self.includes[path]

    def reached(self, path):
        if path not in self.closures:
            seen, stack = {path}, [path]
            while stack:
                for included in self.included(stack.pop()):
                    if included not in seen:
                        seen.add(included)
                        stack.append(included)
            self.closures[path] = seen
        return self.closures[path]

    def qt_declaring(self, name):
        """The Qt header that declares class `name` (what its forwarding header includes)."""
        forwarding = os.path.join(self.qt_root, self.qt_classes[name])
        targets = self.included(forwarding)
        return set(targets) or {forwarding}


def forward_declared(text):
    """The types a file declares ahead, and the aliases it declares (a Qt header's
    `using QVariantMap = …`), each marked "alias"."""
    code = source_tree.code_only(text)
    return set(_FORWARD.findall(code)) | {("alias", a or b) for a, b in _ALIAS.findall(code)}


def needs_whole_type(code, start, end):
    """Whether the use at code[start:end] needs the type's definition, not just its name."""
    after = code[end:end + 40].lstrip()
    if after.startswith(("::", "(", "{")) or (after[:1].isalpha() or after[:1] == "_"):
        return True
    return code[max(0, start - 40):start].rstrip().endswith("new")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = tree_files(root)
    known = set(files)
    texts = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read()
    qt_root, qt_classes = qt_headers()
    texts_known = set(texts)
    headers = Headers(texts, qt_root, qt_classes)
    declared_in = {}  # free name -> headers declaring it at namespace scope
    other_use = set()  # names the tree also uses for anything else
    names_in_file = {}
    # A type declared ahead (`class Library;`) may be named without its header; ctags lists no
    # such declaration.
    forwards = {path: forward_declared(text) for path, text in texts.items()}
    for tag in read_tags(root, files):
        name, path = tag["name"], tag["path"]
        names_in_file.setdefault(path, set()).add(name)
        if name in qt_classes:
            other_use.add(name)  # the tree's own type of a Qt class's name: left alone
        if path.endswith(_HEADER_SUFFIXES) and is_free(tag):
            declared_in.setdefault(name, set()).add(path)
        elif not is_free(tag):
            other_use.add(name)
    candidates = {name: headers for name, headers in declared_in.items() if name not in other_use}

    qt_forwards = {}

    def forwarded(path):
        if path in forwards:
            return forwards[path]
        if path not in qt_forwards:
            qt_forwards[path] = forward_declared(headers.text(path))
        return qt_forwards[path]

    faults = []
    for path in files:
        if not path.endswith(_SOURCE_SUFFIXES):
            continue
        code = source_tree.code_only(texts[path])
        code = re.sub(r"^[ \t]*#[^\n]*", "", code, flags=re.M)
        own = names_in_file.get(path, set())
        missing = {}
        for match in _IDENTIFIER.finditer(code):
            name = match.group(0)
            if name in own:
                continue
            if name in candidates:
                declaring = candidates[name]
            elif name in qt_classes and name not in other_use:
                declaring = headers.qt_declaring(name)
            else:
                continue
            at = match.start()
            while at > 0 and code[at - 1] in " \t\n":
                at -= 1
            if code[max(0, at - 2):at] in ("->", "::") or code[at - 1:at] == ".":
                continue
            seen = headers.reached(path)
            if declaring & seen or any(name in names_in_file.get(h, ()) for h in seen):
                continue
            if any(("alias", name) in forwarded(h) for h in seen):
                continue
            if not needs_whole_type(code, match.start(), match.end()) and any(name in forwarded(h) for h in seen):
                continue
            shown = sorted(os.path.relpath(h, qt_root) if qt_root and not h in texts_known else h for h in declaring)
            missing.setdefault(name, (code.count("\n", 0, match.start()) + 1, shown))
        for name, (line, declaring) in sorted(missing.items(), key=lambda item: item[1][0]):
            faults.append(f"{path}:{line}: uses {name}, declared in {' or '.join(declaring)}, which it does not include")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} use(s) of a name whose header is not included: a build that compiles the file on "
              "its own (the release build) fails there.")
        return 1
    checked = sum(1 for path in files if path.endswith(_SOURCE_SUFFIXES))
    print(f"Each source file includes what declares the names it uses: {checked} files checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
