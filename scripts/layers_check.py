#!/usr/bin/env python3
"""Checks that the layers of src/ run one way.

Each folder under <root>/src is one layer. A library folder names the libraries it stands on in
<root>/CMakeLists.txt, as mirvane_subsystem(<folder> DEPS mv_<name> ...); what those stand on is
allowed too. The check fails when
  - a file includes a header of a folder that is neither its own nor among its folder's
    dependencies, direct or through others ("file:line: includes ... from <folder>, above <folder>");
  - a folder's DEPS name a library that none of its files includes, or one that another of its
    DEPS already brings (the DEPS say exactly what the folder includes, no more);
  - the DEPS run in a circle, or a folder with C++ files has no layer.
Two folders are no library of their own: src/module (the driver module's exports and entry, which
stand on every library) and src/qtwindows (the Qt window plugin, which knows only the class library's
window-system records). Each finding is printed as "file:line: what", then the count; the exit
status is 1 when there is any.

    scripts/layers_check.py [root]              root defaults to the project folder
    scripts/layers_check.py --marked <root>     the check's own test on a tree made for it: passes
                                                when the findings are exactly on the lines marked
                                                "found" (after // in C++, after # in CMake)
"""
import pathlib
import re
import sys

import marked_findings

# The folders that are no library: their dependencies ("*": every library).
OUTSIDE_LIBRARIES = {"module": "*", "qtwindows": ["ui"]}


SUBSYSTEM = re.compile(r"^\s*mirvane_subsystem\(\s*([\w/]+)((?:[^)#]|#[^\n]*\n)*)\)", re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def read_layers(root):
    """{folder: (direct dependencies, line)} from the CMakeLists.txt of root."""
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    declared = {}
    for match in SUBSYSTEM.finditer(text):
        folder = match.group(1)
        body = re.sub(r"#[^\n]*", "", match.group(2))
        declared[folder] = ([t for t in body.split() if t.startswith("mv_")], line_of(text, match.start()))
    by_target = {"mv_" + folder.replace("/", "_"): folder for folder in declared}
    layers = {}
    findings = []
    for folder, (targets, line) in declared.items():
        deps = []
        for target in targets:
            if target in by_target:
                deps.append(by_target[target])
            else:
                findings.append(("CMakeLists.txt", line, "%s: DEPS name %s, which is no folder's library"
                                 % (folder, target)))
        layers[folder] = (deps, line)
    return layers, findings


def closure(layers, folder):
    """Every folder that folder stands on, directly or through others."""
    seen = set()
    todo = list(layers.get(folder, ([], 0))[0])
    while todo:
        dep = todo.pop()
        if dep not in seen:
            seen.add(dep)
            todo.extend(layers.get(dep, ([], 0))[0])
    return seen


def code_lines(text):
    """The lines of a C++ source with block comments blanked (line numbers kept)."""
    out = []
    in_block = False
    for line in text.splitlines():
        if in_block:
            end = line.find("*/")
            if end < 0:
                out.append("")
                continue
            in_block = False
            line = line[end + 2:]
        start = line.find("/*")
        if start >= 0 and line.find("*/", start) < 0 and "//" not in line[:start]:
            in_block = True
            line = line[:start]
        out.append(line)
    return out


def included_folder(src, path, name):
    """The folder under src of the header that path includes as name; None when it is not ours."""
    beside = path.parent / name
    if beside.is_file():
        return beside.resolve().parent.relative_to(src.resolve()).as_posix()
    if (src / name).is_file():
        return (src / name).parent.relative_to(src).as_posix()
    return None


def check(root):
    src = root / "src"
    layers, findings = read_layers(root)
    every = set(layers)
    for folder in every:
        if folder in closure(layers, folder):
            findings.append(("CMakeLists.txt", layers[folder][1], "%s: DEPS run in a circle back to it" % folder))
    allowed = {}
    for folder in every:
        allowed[folder] = closure(layers, folder)
    for folder, deps in OUTSIDE_LIBRARIES.items():
        allowed[folder] = every if deps == "*" else set().union(*[{d} | closure(layers, d) for d in deps
                                                                   if d in every])
    used = {folder: set() for folder in every}
    for path in sorted(src.rglob("*")):
        if path.suffix not in CPP_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        folder = path.parent.relative_to(src).as_posix()
        if folder not in allowed:
            findings.append((relative, 1, "src/%s has no layer: no mirvane_subsystem in CMakeLists.txt" % folder))
            continue
        lines = code_lines(path.read_text(encoding="utf-8", errors="replace"))
        for number, line in enumerate(lines, 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            target = included_folder(src, path, include.group(1).strip())
            if target is None or target == folder:
                continue
            if folder in used:
                used[folder].add(target)
            if target not in allowed[folder]:
                findings.append((relative, number, "includes %s from %s, which %s does not stand on"
                                 % (include.group(1).strip(), target, folder)))
    for folder, (deps, line) in layers.items():
        for dep in deps:
            if dep not in used[folder]:
                findings.append(("CMakeLists.txt", line, "%s: DEPS name %s, which no file of it includes" % (folder, dep)))
            others = set().union(*[closure(layers, d) for d in deps if d != dep])
            if dep in others:
                findings.append(("CMakeLists.txt", line, "%s: DEPS name %s, which another of its DEPS brings"
                                 % (folder, dep)))
    return findings


def marked_lines(root):
    """(file, line) of every line of the tree marked as an expected finding."""
    marked = set()
    for path in sorted(root.rglob("*")):
        if not path.is_file() or not (path.suffix in CPP_SUFFIXES or path.name == "CMakeLists.txt"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if re.search(r"(//|#)\s*found\b", line):
                marked.add((path.relative_to(root).as_posix(), number))
    return marked


def main():
    args = sys.argv[1:]
    marked = bool(args) and args[0] == "--marked"
    if marked:
        args = args[1:]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    if not (root / "src").is_dir() or not (root / "CMakeLists.txt").is_file():
        print("no src folder or CMakeLists.txt in %s" % root)
        return 2
    findings = sorted(set(check(root)))
    for relative, number, what in findings:
        print("%s:%d: %s" % (relative, number, what))
    print("%d findings against the layers" % len(findings))
    if not marked:
        return 1 if findings else 0
    expected = marked_lines(root)
    reported = {(relative, number) for relative, number, _ in findings}
    return marked_findings.compare(expected, reported)


if __name__ == "__main__":
    sys.exit(main())
