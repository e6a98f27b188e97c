"""The tree's CMake targets as the CMakeLists.txt files make them, read without configuring.

The checks in scripts/ need to know which files each target compiles and what it links, in CI
before anything is built. This reads the CMakeLists.txt files (and the cmake/ modules they
include) the way CMake does for the commands that make targets: variables, lists, globs,
functions and macros, conditions, loops and subdirectories. Everything else (tests, install
rules, properties other than a source's unity exclusion) is passed over.

Conditions are evaluated as on a machine where every package and program is found, with the
cache variables of a configure preset, so each preset's own targets come out (the thread
sanitizer's build has test programs the others lack).

    python3 scripts/cmake_targets.py [source folder] [preset]   prints each target
"""

import fnmatch
import glob
import json
import os
import re
import sys

_FALSE_CONSTANTS = {"", "0", "OFF", "NO", "FALSE", "N", "IGNORE", "NOTFOUND"}
_TRUE_CONSTANTS = {"1", "ON", "YES", "TRUE", "Y"}


class Target:
    def __init__(self, name, kind, directory):
        self.name = name
        self.kind = kind  # "library", "interface" or "executable"
        self.directory = directory
        self.sources = []  # absolute paths of the files it lists that exist
        self.interface_sources = []  # added to every program that links it
        self.links = {"PUBLIC": [], "PRIVATE": [], "INTERFACE": []}
        self.include_dirs = {"PUBLIC": [], "PRIVATE": [], "INTERFACE": []}

    def add_sources(self, paths):
        for path in paths:
            if path not in self.sources:
                self.sources.append(path)


class _Command:
    def __init__(self, name, args, path, line):
        self.name = name.lower()
        self.args = args  # (text, quoted) pairs, variables not yet expanded
        self.path = path
        self.line = line


class _Return(Exception):
    pass


def _parse(path):
    """The commands of one CMake file, in order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    commands = []
    i, line, n = 0, 1, len(text)

    def bracket_end(start):
        # `start` is at the "[" of "[==[": returns the end of its "]==]" and the text inside.
        m = re.match(r"\[(=*)\[", text[start:])
        if not m:
            return None
        close = "]" + m.group(1) + "]"
        end = text.find(close, start + m.end())
        end = n if end < 0 else end
        return end + len(close), text[start + m.end():end]

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif c == "#":
            found = bracket_end(i + 1) if text.startswith("[", i + 1) else None
            if found:
                line += text.count("\n", i, found[0])
                i = found[0]
            else:
                while i < n and text[i] != "\n":
                    i += 1
        else:
            m = re.compile(r"[A-Za-z_][A-Za-z0-9_]*").match(text, i)
            if not m:
                i += 1
                continue
            name, start_line = m.group(0), line
            i = m.end()
            while i < n and text[i] in " \t":
                i += 1
            if i >= n or text[i] != "(":
                continue
            i += 1
            args, depth = [], 1
            while i < n and depth > 0:
                c = text[i]
                if c == "\n":
                    line += 1
                    i += 1
                elif c.isspace():
                    i += 1
                elif c == "#":
                    found = bracket_end(i + 1) if text.startswith("[", i + 1) else None
                    if found:
                        line += text.count("\n", i, found[0])
                        i = found[0]
                    else:
                        while i < n and text[i] != "\n":
                            i += 1
                elif c == "(":
                    depth += 1
                    args.append(("(", False))
                    i += 1
                elif c == ")":
                    depth -= 1
                    if depth > 0:
                        args.append((")", False))
                    i += 1
                elif c == '"':
                    j, value = i + 1, []
                    while j < n and text[j] != '"':
                        if text[j] == "\\" and j + 1 < n:
                            nxt = text[j + 1]
                            if nxt == "\n":
                                line += 1
                            else:
                                value.append({"n": "\n", "t": "\t", "r": "\r"}.get(nxt, nxt))
                            j += 2
                            continue
                        if text[j] == "\n":
                            line += 1
                        value.append(text[j])
                        j += 1
                    args.append(("".join(value), True))
                    i = j + 1
                elif c == "[" and re.match(r"\[=*\[", text[i:]):
                    end, value = bracket_end(i)
                    line += text.count("\n", i, end)
                    args.append((value, True))
                    i = end
                else:
                    j, value, inner = i, [], 0
                    while j < n:
                        d = text[j]
                        if d == "\\" and j + 1 < n:
                            value.append(text[j:j + 2])
                            j += 2
                            continue
                        if d == "$" and text.startswith("$<", j):
                            inner += 1
                        elif d == ">" and inner:
                            inner -= 1
                        elif d in " \t\n\r()#\"" and not inner:
                            break
                        elif d == "\n":
                            break
                        value.append(d)
                        j += 1
                    args.append(("".join(value), False))
                    i = j
            commands.append(_Command(name, args, path, start_line))
    return commands


# The commands of each CMake file read so far in this process: the presets' projects run the same
# files, which need reading once.
_PARSED = {}


def _parsed(path):
    if path not in _PARSED:
        _PARSED[path] = _parse(path)
    return _PARSED[path]


class Project:
    """Runs the CMake files of the tree at `root` and keeps the targets they make."""

    def __init__(self, root, cache=None):
        self.root = os.path.abspath(root)
        self.targets = {}
        self.aliases = {}
        self.functions = {}
        self.global_properties = {}
        self.unity_skipped = set()
        # What pkg_check_modules and find_program find lands in the cache, seen from every folder.
        self.cache = {}
        self._files = {}
        top = {
            "CMAKE_SOURCE_DIR": self.root,
            "CMAKE_BINARY_DIR": os.path.join(self.root, "build", "tree"),
            "CMAKE_CURRENT_SOURCE_DIR": self.root,
            "CMAKE_CURRENT_BINARY_DIR": os.path.join(self.root, "build", "tree"),
            "CMAKE_CXX_COMPILER_ID": "GNU",
            "CMAKE_CXX_COMPILER_VERSION": "12.2.0",
            "CMAKE_DL_LIBS": "dl",
        }
        self.cache.update(cache or {})
        self._run_file(os.path.join(self.root, "CMakeLists.txt"), top)

    # Targets, as the checks ask for them.

    def target(self, name):
        return self.targets.get(self.aliases.get(name, name))

    def usage_closure(self, name):
        """The targets whose headers `name`'s own files may include: itself, what it links, and
        what those pass on (their PUBLIC and INTERFACE links), in turn."""
        own = self.target(name)
        if own is None:
            return []
        seen, order = {own.name}, [own]
        pending = own.links["PUBLIC"] + own.links["PRIVATE"]
        while pending:
            dep = self.target(pending.pop(0))
            if dep is None or dep.name in seen:
                continue
            seen.add(dep.name)
            order.append(dep)
            pending += dep.links["PUBLIC"] + dep.links["INTERFACE"]
        return order

    def compiled_sources(self, name):
        """Every file the target compiles: its own and the interface sources of what it links
        (which CMake adds to programs only here)."""
        own = self.target(name)
        files = list(own.sources)
        if own.kind == "executable":
            for dep in self.usage_closure(name)[1:]:
                files += [f for f in dep.interface_sources if f not in files]
        return files

    # Running.

    def _commands(self, path):
        if path not in self._files:
            self._files[path] = _parsed(path)
        return self._files[path]

    def _run_file(self, path, scope):
        try:
            self._run_block(self._commands(path), scope)
        except _Return:
            pass

    def _expand(self, text, scope):
        def variable(m):
            return self._get(scope, m.group(1))

        previous = None
        while previous != text:
            previous = text
            text = re.sub(r"\$ENV\{[^${}]*\}", "", text)
            text = re.sub(r"\$\{([^${}]*)\}", variable, text)
        return text

    def _arguments(self, command, scope):
        """The command's arguments with variables expanded and unquoted lists split."""
        values = []
        for text, quoted in command.args:
            value = self._expand(text, scope)
            if quoted:
                values.append(value)
            else:
                values += [v for v in value.split(";") if v != ""]
        return values

    def _run_block(self, commands, scope):
        i = 0
        while i < len(commands):
            command = commands[i]
            name = command.name
            if name == "if":
                end, branches = self._if_branches(commands, i)
                for condition, body in branches:
                    if condition is None or self._condition(condition, scope):
                        self._run_block(body, scope)
                        break
                i = end + 1
                continue
            if name in ("foreach", "while", "function", "macro", "block"):
                end = self._block_end(commands, i, name, "end" + name)
                body = commands[i + 1:end]
                if name == "foreach":
                    self._foreach(command, body, scope)
                elif name in ("function", "macro"):
                    args = self._arguments(command, scope)
                    self.functions[args[0].lower()] = (name, args[1:], body)
                # A while loop would need the variables it counts; none of ours makes targets.
                i = end + 1
                continue
            self._run_command(command, scope)
            i += 1

    @staticmethod
    def _block_end(commands, start, opener, closer):
        depth = 0
        for j in range(start, len(commands)):
            if commands[j].name == opener:
                depth += 1
            elif commands[j].name == closer:
                depth -= 1
                if depth == 0:
                    return j
        raise SyntaxError(f"{commands[start].path}:{commands[start].line}: {opener} without {closer}")

    @staticmethod
    def _if_branches(commands, start):
        branches, depth, condition, body_start = [], 0, commands[start], start + 1
        for j in range(start, len(commands)):
            name = commands[j].name
            if name == "if":
                depth += 1
            elif name == "endif":
                depth -= 1
                if depth == 0:
                    branches.append((condition, commands[body_start:j]))
                    return j, branches
            elif depth == 1 and name in ("elseif", "else"):
                branches.append((condition, commands[body_start:j]))
                condition = commands[j] if name == "elseif" else None
                body_start = j + 1
        raise SyntaxError(f"{commands[start].path}:{commands[start].line}: if without endif")

    def _foreach(self, command, body, scope):
        args = self._arguments(command, scope)
        var, rest = args[0], args[1:]
        if rest[:1] == ["IN"]:
            items, mode = [], None
            for word in rest[1:]:
                if word in ("LISTS", "ITEMS"):
                    mode = word
                elif mode == "LISTS":
                    items += [v for v in self._get(scope, word).split(";") if v]
                else:
                    items.append(word)
        elif rest[:1] == ["RANGE"]:
            numbers = [int(v) for v in rest[1:]]
            if len(numbers) == 1:
                numbers = [0, numbers[0]]
            items = [str(v) for v in range(numbers[0], numbers[1] + 1, numbers[2] if len(numbers) > 2 else 1)]
        else:
            items = rest
        for item in items:
            scope[var] = item
            self._run_block(body, scope)

    # Conditions, evaluated with every package found.

    def _condition(self, command, scope):
        tokens = [(self._expand(text, scope), quoted) for text, quoted in command.args]
        position = [0]

        def peek():
            return tokens[position[0]] if position[0] < len(tokens) else (None, False)

        def take():
            token = peek()
            position[0] += 1
            return token

        def value(token):
            text, quoted = token
            if not quoted and self._defined(scope, text):
                return self._get(scope, text)
            return text

        def truth(token):
            text, quoted = token
            upper = text.upper()
            if upper in _TRUE_CONSTANTS or re.fullmatch(r"-?[1-9][0-9]*(\.[0-9]*)?", text or ""):
                return True
            if upper in _FALSE_CONSTANTS or upper.endswith("-NOTFOUND"):
                return False
            if quoted or not self._defined(scope, text):
                return False
            held = self._get(scope, text).upper()
            return held not in _FALSE_CONSTANTS and not held.endswith("-NOTFOUND")

        def primary():
            token = take()
            text = token[0]
            if text == "(" and not token[1]:
                result = either()
                take()
                return result
            if not token[1]:
                if text == "TARGET":
                    name = take()[0]
                    return self.target(name) is not None or "::" in name
                if text == "EXISTS":
                    return os.path.exists(take()[0])
                if text == "IS_DIRECTORY":
                    return os.path.isdir(take()[0])
                if text == "DEFINED":
                    return self._defined(scope, take()[0])
                if text in ("COMMAND", "POLICY", "TEST"):
                    take()
                    return True
            following = peek()[0]
            if following in ("STREQUAL", "EQUAL", "LESS", "GREATER", "MATCHES", "IN_LIST",
                             "VERSION_LESS", "VERSION_GREATER", "VERSION_EQUAL",
                             "VERSION_LESS_EQUAL", "VERSION_GREATER_EQUAL", "STRLESS",
                             "STRGREATER", "LESS_EQUAL", "GREATER_EQUAL"):
                op = take()[0]
                right = take()
                left_value, right_value = value(token), value(right)
                if op == "STREQUAL":
                    return left_value == right_value
                if op == "MATCHES":
                    return re.search(right[0], left_value) is not None
                if op == "IN_LIST":
                    return left_value in self._get(scope, right[0]).split(";")
                if op.startswith("VERSION_"):
                    def parts(v):
                        return [int(p) for p in re.findall(r"[0-9]+", v)] or [0]
                    a, b = parts(left_value), parts(right_value)
                    return {"VERSION_LESS": a < b, "VERSION_GREATER": a > b, "VERSION_EQUAL": a == b,
                            "VERSION_LESS_EQUAL": a <= b, "VERSION_GREATER_EQUAL": a >= b}[op]
                if op in ("STRLESS", "STRGREATER"):
                    return (left_value < right_value) if op == "STRLESS" else (left_value > right_value)
                try:
                    a, b = float(left_value), float(right_value)
                except ValueError:
                    return False
                return {"EQUAL": a == b, "LESS": a < b, "GREATER": a > b, "LESS_EQUAL": a <= b,
                        "GREATER_EQUAL": a >= b}[op]
            return truth(token)

        def negation():
            if peek() == ("NOT", False):
                take()
                return not negation()
            return primary()

        def both():
            result = negation()
            while peek() == ("AND", False):
                take()
                result = negation() and result
            return result

        def either():
            result = both()
            while peek() == ("OR", False):
                take()
                result = both() or result
            return result

        return either()

    def _get(self, scope, name):
        return scope[name] if name in scope else self.cache.get(name, "")

    def _defined(self, scope, name):
        return name in scope or name in self.cache

    # Commands.

    def _run_command(self, command, scope):
        name = command.name
        if name in self.functions:
            self._call(command, scope)
            return
        handler = getattr(self, "_cmd_" + name, None)
        if handler is not None:
            handler(self._arguments(command, scope), scope, command)

    def _call(self, command, scope):
        kind, params, body = self.functions[command.name]
        args = self._arguments(command, scope)
        bound = {"ARGC": str(len(args)), "ARGV": ";".join(args), "ARGN": ";".join(args[len(params):])}
        for k, param in enumerate(params):
            bound[param] = args[k] if k < len(args) else ""
        for k, arg in enumerate(args):
            bound[f"ARGV{k}"] = arg
        if kind == "macro":
            # A macro's parameters are replaced in its text and its commands run in the caller's
            # scope.
            def replaced(text):
                for key in sorted(bound, key=len, reverse=True):
                    text = text.replace("${" + key + "}", bound[key])
                return text

            body = [_Command(c.name, [(replaced(t), q) for t, q in c.args], c.path, c.line) for c in body]
            try:
                self._run_block(body, scope)
            except _Return:
                pass
            return
        inner = dict(scope)
        inner.update(bound)
        inner["__parent__"] = scope
        try:
            self._run_block(body, inner)
        except _Return:
            pass

    def _path(self, text, scope):
        if text.startswith("$<"):
            text = self._generator_path(text)
            if not text:
                return None
        if not os.path.isabs(text):
            text = os.path.join(scope["CMAKE_CURRENT_SOURCE_DIR"], text)
        return os.path.normpath(text)

    @staticmethod
    def _generator_path(text):
        # $<BUILD_INTERFACE:p> and $<condition:p> name p; $<INSTALL_INTERFACE:p> nothing here.
        if text.startswith("$<INSTALL_INTERFACE:") or text.startswith("$<TARGET_"):
            return ""
        inner = text
        while inner.startswith("$<") and inner.endswith(">"):
            body = inner[2:-1]
            depth, split = 0, -1
            for k, c in enumerate(body):
                if body.startswith("$<", k):
                    depth += 1
                elif c == ">":
                    depth -= 1
                elif c == ":" and depth == 0:
                    split = k
                    break
            if split < 0:
                return ""
            inner = body[split + 1:]
        return inner

    def _sources(self, items, scope):
        paths = []
        for item in items:
            path = self._path(item, scope)
            if path and os.path.isfile(path):
                paths.append(path)
        return paths

    def _cmd_set(self, args, scope, command):
        if not args:
            return
        var, values = args[0], args[1:]
        if "CACHE" in values:
            self.cache.setdefault(var, ";".join(values[:values.index("CACHE")]))
            return
        if "PARENT_SCOPE" in values:
            values = [v for v in values if v != "PARENT_SCOPE"]
            scope = scope.get("__parent__", scope)
        scope[var] = ";".join(values)

    def _cmd_unset(self, args, scope, command):
        scope.pop(args[0], None)

    def _cmd_option(self, args, scope, command):
        self.cache.setdefault(args[0], args[2] if len(args) > 2 else "OFF")

    def _cmd_project(self, args, scope, command):
        scope["PROJECT_NAME"] = args[0]
        scope["PROJECT_SOURCE_DIR"] = scope["CMAKE_CURRENT_SOURCE_DIR"]
        scope["PROJECT_BINARY_DIR"] = scope["CMAKE_CURRENT_BINARY_DIR"]
        scope["PROJECT_IS_TOP_LEVEL"] = "ON" if scope["CMAKE_CURRENT_SOURCE_DIR"] == self.root else "OFF"
        if "VERSION" in args:
            scope["PROJECT_VERSION"] = args[args.index("VERSION") + 1]

    def _cmd_return(self, args, scope, command):
        raise _Return()

    def _cmd_list(self, args, scope, command):
        operation, var = args[0], args[1]
        items = [v for v in self._get(scope, var).split(";") if v]
        rest = args[2:]
        if operation == "APPEND":
            items += rest
        elif operation == "PREPEND":
            items = rest + items
        elif operation == "REMOVE_ITEM":
            items = [v for v in items if v not in rest]
        elif operation == "REMOVE_DUPLICATES":
            items = list(dict.fromkeys(items))
        elif operation == "FILTER":
            keep = rest[0] == "INCLUDE"
            pattern = re.compile(rest[2])
            items = [v for v in items if (pattern.search(v) is not None) == keep]
        elif operation == "LENGTH":
            scope[rest[0]] = str(len(items))
            return
        else:
            return
        scope[var] = ";".join(items)

    def _cmd_file(self, args, scope, command):
        if args[0] not in ("GLOB", "GLOB_RECURSE"):
            return
        var, rest, found = args[1], args[2:], []
        relative = None
        k = 0
        while k < len(rest):
            word = rest[k]
            if word == "CONFIGURE_DEPENDS":
                pass
            elif word in ("LIST_DIRECTORIES", "RELATIVE"):
                if word == "RELATIVE":
                    relative = rest[k + 1]
                k += 1
            else:
                pattern = self._path(word, scope)
                if args[0] == "GLOB_RECURSE":
                    folder, leaf = os.path.split(pattern)
                    for base, _, files in os.walk(folder):
                        found += [os.path.join(base, f) for f in files if fnmatch.fnmatch(f, leaf)]
                else:
                    found += [p for p in glob.glob(pattern) if os.path.isfile(p)]
            k += 1
        found = sorted(set(found))
        if relative:
            found = [os.path.relpath(p, relative) for p in found]
        scope[var] = ";".join(found)

    def _cmd_include(self, args, scope, command):
        name = args[0]
        candidates = [name] if name.endswith(".cmake") else []
        for folder in self._get(scope, "CMAKE_MODULE_PATH").split(";"):
            if folder:
                candidates.append(os.path.join(folder, name + ".cmake"))
        for candidate in candidates:
            path = self._path(candidate, scope)
            if os.path.isfile(path):
                # An included file runs in the including scope.
                try:
                    self._run_block(self._commands(path), scope)
                except _Return:
                    pass
                return

    def _cmd_add_subdirectory(self, args, scope, command):
        folder = self._path(args[0], scope)
        inner = dict(scope)
        inner["CMAKE_CURRENT_SOURCE_DIR"] = folder
        inner["CMAKE_CURRENT_BINARY_DIR"] = os.path.join(self.root, "build", "tree",
                                                         os.path.relpath(folder, self.root))
        inner["__parent__"] = scope
        self._run_file(os.path.join(folder, "CMakeLists.txt"), inner)

    def _cmd_find_package(self, args, scope, command):
        scope[args[0] + "_FOUND"] = "1"

    def _cmd_find_program(self, args, scope, command):
        names = args[1:]
        if names and names[0] == "NAMES":
            names = names[1:]
        self.cache.setdefault(args[0], names[0] if names else args[0])

    _cmd_find_library = _cmd_find_program
    _cmd_find_path = _cmd_find_program

    def _cmd_pkg_check_modules(self, args, scope, command):
        self.cache[args[0] + "_FOUND"] = "1"

    def _cmd_cmake_parse_arguments(self, args, scope, command):
        # The keyword lists come quoted ("DEPS;LIBS"), the words to sort after them.
        prefix = args[0]
        options, single, multi = ([v for v in args[k].split(";") if v] for k in (1, 2, 3))
        words = args[4:]
        for key in options:
            scope[f"{prefix}_{key}"] = "FALSE"
        for key in single + multi:
            scope.pop(f"{prefix}_{key}", None)
        current, collected = None, {}
        for word in words:
            if word in options:
                scope[f"{prefix}_{word}"] = "TRUE"
                current = None
            elif word in single or word in multi:
                current = word
                collected.setdefault(word, [])
            elif current is not None:
                collected[current].append(word)
                if current in single:
                    current = None
        for key, values in collected.items():
            scope[f"{prefix}_{key}"] = ";".join(values)

    def _cmd_set_property(self, args, scope, command):
        if args[0] != "GLOBAL":
            return
        append = "APPEND" in args or "APPEND_STRING" in args
        k = args.index("PROPERTY")
        key, values = args[k + 1], args[k + 2:]
        self.global_properties[key] = (self.global_properties.get(key, []) if append else []) + values

    def _cmd_get_property(self, args, scope, command):
        if len(args) > 1 and args[1] == "GLOBAL":
            k = args.index("PROPERTY")
            scope[args[0]] = ";".join(self.global_properties.get(args[k + 1], []))

    def _cmd_set_source_files_properties(self, args, scope, command):
        k = args.index("PROPERTIES")
        properties = dict(zip(args[k + 1::2], args[k + 2::2]))
        if properties.get("SKIP_UNITY_BUILD_INCLUSION", "OFF").upper() not in _FALSE_CONSTANTS:
            for item in args[:k]:
                self.unity_skipped.add(self._path(item, scope))

    def _cmd_add_library(self, args, scope, command):
        name, rest = args[0], args[1:]
        if "ALIAS" in rest:
            self.aliases[name] = rest[rest.index("ALIAS") + 1]
            return
        if "IMPORTED" in rest:
            return
        kind = "interface" if "INTERFACE" in rest else "library"
        rest = [v for v in rest if v not in ("STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE",
                                             "EXCLUDE_FROM_ALL")]
        target = self.targets.setdefault(name, Target(name, kind, scope["CMAKE_CURRENT_SOURCE_DIR"]))
        target.add_sources(self._sources(rest, scope))

    def _cmd_add_executable(self, args, scope, command):
        name, rest = args[0], args[1:]
        if "IMPORTED" in rest or "ALIAS" in rest:
            return
        rest = [v for v in rest if v not in ("WIN32", "MACOSX_BUNDLE", "EXCLUDE_FROM_ALL")]
        target = self.targets.setdefault(name, Target(name, "executable", scope["CMAKE_CURRENT_SOURCE_DIR"]))
        target.add_sources(self._sources(rest, scope))

    def _cmd_target_sources(self, args, scope, command):
        target = self.target(args[0])
        if target is None:
            return
        visibility = "PRIVATE"
        for word in args[1:]:
            if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                visibility = word
                continue
            paths = self._sources([word], scope)
            if visibility != "PRIVATE":
                target.interface_sources += [p for p in paths if p not in target.interface_sources]
            if visibility != "INTERFACE":
                target.add_sources(paths)

    def _cmd_target_link_libraries(self, args, scope, command):
        target = self.target(args[0])
        if target is None:
            return
        visibility = "INTERFACE" if target.kind == "interface" else "PUBLIC"
        for word in args[1:]:
            if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                visibility = word
            elif word in ("LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"):
                visibility = {"LINK_PUBLIC": "PUBLIC", "LINK_PRIVATE": "PRIVATE"}.get(word, "INTERFACE")
            elif not word.startswith("$<") and not word.startswith("-"):
                target.links[visibility].append(word)

    def _cmd_target_include_directories(self, args, scope, command):
        target = self.target(args[0])
        if target is None:
            return
        visibility = "INTERFACE" if target.kind == "interface" else "PUBLIC"
        for word in args[1:]:
            if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                visibility = word
            elif word not in ("SYSTEM", "BEFORE", "AFTER"):
                path = self._path(word, scope)
                if path:
                    target.include_dirs[visibility].append(path)


def preset_cache(root, preset):
    """The cache variables of a configure preset in CMakePresets.json, with those it inherits."""
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as f:
        presets = {p["name"]: p for p in json.load(f)["configurePresets"]}
    cache = {}

    def gather(name):
        preset = presets[name]
        inherits = preset.get("inherits", [])
        for parent in [inherits] if isinstance(inherits, str) else inherits:
            gather(parent)
        for key, value in preset.get("cacheVariables", {}).items():
            cache[key] = value["value"] if isinstance(value, dict) else str(value)

    gather(preset)
    return cache


def configure_presets(root):
    """The names of the configure presets in CMakePresets.json."""
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as f:
        return [p["name"] for p in json.load(f)["configurePresets"]]


def unity_presets(root):
    """The configure presets that build a target's files together in unity batches (sixteen to a file, as
    the presets set CMAKE_UNITY_BUILD_BATCH_SIZE)."""
    names = configure_presets(root)
    return [n for n in names if preset_cache(root, n).get("CMAKE_UNITY_BUILD", "OFF").upper() in _TRUE_CONSTANTS]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    preset = sys.argv[2] if len(sys.argv) > 2 else "asan"
    project = Project(root, preset_cache(root, preset))
    for name in sorted(project.targets):
        target = project.targets[name]
        print(f"{name} ({target.kind})")
        for path in project.compiled_sources(name):
            skipped = " (alone)" if path in project.unity_skipped else ""
            print(f"  {os.path.relpath(path, project.root)}{skipped}")
        for visibility, links in target.links.items():
            if links:
                print(f"  {visibility}: {' '.join(links)}")


if __name__ == "__main__":
    main()
