"""What the tree's checks share: its source files, their code with comments and literals blanked
out, and Universal Ctags' tags of them."""

import json
import os
import re
import shutil
import subprocess

# Comments, raw and plain string literals, and character literals.
_NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def source_files(root, folders, suffixes):
    """Each file under the given folders of `root` whose name ends in one of `suffixes`, in a
    stable order, build and hidden folders left out."""
    for top in folders:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build")
            for name in sorted(names):
                if name.endswith(suffixes):
                    yield os.path.join(folder, name)


def code_only(text):
    """`text` with its comments and literals blanked out; newlines are kept, so lines still count."""
    return _NOT_CODE.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def ctags_program():
    """Universal Ctags, under the name Debian gives it or the plain one; None when missing."""
    return shutil.which("ctags-universal") or shutil.which("ctags")


def read_tags(paths, options=(), cwd=None):
    """Universal Ctags' tags of the files (read as C++), one JSON object each."""
    command = [ctags_program(), "--output-format=json", "--language-force=C++", *options, "-L", "-", "-f", "-"]
    run = subprocess.run(command, input="\n".join(paths), capture_output=True, text=True, check=True, cwd=cwd)
    tags = []
    for line in run.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            tags.append(tag)
    return tags
