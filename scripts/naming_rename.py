#!/usr/bin/env python3
"""Renames the fields and parameters that break the naming rule, folder by folder.

The rule (docs/design/README.md, "Style"; .clang-tidy holds it for clang-tidy):
  - a private or protected data member is F + PascalCase: FOwner, FItems (fOwner becomes FOwner,
    count becomes FCount);
  - a parameter starts with an upper-case letter: AName as a rule, and the names the platform gives
    without the prefix stay (Sender, Value, IID); a lower-case one gets the prefix (name becomes
    AName, iid AIid), one in the old field style loses only its case (fRefCount becomes FRefCount).
Public data members (records, option structs) keep their names, callers use them; only one in the
old field style loses its case (fCount becomes FCount).

How: clang-tidy's readability-identifier-naming runs over every translation unit of the given folders
(src/<folder> and tests/<folder>, with the folders inside them) and reports each declaration that
breaks the rule together with every use it sees; this script corrects the proposed names as above,
merges the reports of all units (a header seen by many units gives the same edits) and applies them
to the files of those folders only. Parameters clang-tidy leaves (declared or used inside a macro:
a lambda inside a test macro) are then renamed in their parameter list and the body after it.
Strings and comments are never edited, so streamed property names, script-visible names and stored
keys (all strings) stay as they are. Protected and public fields renamed are listed: a subclass in a
folder not yet converted that uses one needs the same rename (the build shows it).

Running it again changes nothing (the renamed names obey the rule), and the result does not depend on
the order the units run in.

    scripts/naming_rename.py [-j N] [--dry-run] [--reuse] folder...   e.g. base runtime os
    scripts/naming_rename.py --all                            the folders in scripts/naming_folders.txt

It configures a compilation database in build/naming (precompiled headers off, which clang cannot
read from g++) and needs clang-tidy on the path; the units run -j at a time (default 2).
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import shutil
import sys

import yaml

ROOT = pathlib.Path(__file__).resolve().parent.parent
DB_FOLDER = ROOT / "build" / "naming"
CONFIG = ROOT / ".clang-tidy"

OLD_FIELD = re.compile(r"f[A-Z]\w*")
KIND = re.compile(r"invalid case style for (private member|protected member|public member|class member|parameter)"
                  r" '(\w+)'")


def converted_folders():
    """The folders already converted, as listed in scripts/naming_folders.txt."""
    text = (ROOT / "scripts" / "naming_folders.txt").read_text(encoding="utf-8")
    return [line.split("#", 1)[0].strip() for line in text.splitlines() if line.split("#", 1)[0].strip()]


def in_folders(path, folders):
    """True when path (relative to the root) lies in src/<folder> or tests/<folder> of the list."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 2 or parts[0] not in ("src", "tests"):
        return False
    rest = "/".join(parts[1:]) + "/"
    return any(rest.startswith(folder.rstrip("/") + "/") for folder in folders)


def compilation_database():
    """Configures build/naming (configure only) and returns its entries."""
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(DB_FOLDER), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Debug", "-DMIRVANE_TESTS=ON", "-DMIRVANE_PCH=OFF",
                    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    return json.loads((DB_FOLDER / "compile_commands.json").read_text(encoding="utf-8"))


UNITY_MEMBER = re.compile(r'^#include "(.+)"$', re.M)


def unit_sources(unit):
    """The sources a unit compiles: the members of a unity batch, or the unit itself. The unity
    batches parse the headers once for sixteen sources, which makes the run several times faster."""
    if "/Unity/unity_" in unit:
        return UNITY_MEMBER.findall(pathlib.Path(unit).read_text(encoding="utf-8"))
    return [unit]


def new_name(kind, old, proposed):
    """The name the rule gives; clang-tidy's proposal adds the prefix to an old-style field's f."""
    if OLD_FIELD.fullmatch(old):
        return "F" + old[1:]
    return proposed


def tidy_unit(source, folders_regex, fixes_file):
    """Runs the naming check over one unit; the exported fixes are written to fixes_file."""
    result = subprocess.run(["clang-tidy", "-p", str(DB_FOLDER), "--config-file=%s" % CONFIG,
                             "--header-filter=%s" % folders_regex, "--export-fixes=%s" % fixes_file,
                             "--quiet", source],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 and "error:" in result.stdout + result.stderr:
        errors = [line for line in (result.stdout + result.stderr).splitlines() if "error:" in line]
        return source, errors[:5]
    return source, []


def read_fixes(fixes_file):
    """(kind, old, declaration file, [(file, offset, length, text)]) for each reported name."""
    if not os.path.exists(fixes_file) or os.path.getsize(fixes_file) == 0:
        return []
    with open(fixes_file, encoding="utf-8") as stream:
        document = yaml.load(stream, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader)) or {}
    found = []
    for diagnostic in document.get("Diagnostics") or []:
        message = diagnostic.get("DiagnosticMessage") or {}
        kind = KIND.search(message.get("Message", ""))
        if not kind:
            continue
        edits = [(r["FilePath"], r["Offset"], r["Length"], r["ReplacementText"])
                 for r in message.get("Replacements") or []]
        found.append((kind.group(1), kind.group(2), message.get("FilePath", ""),
                      message.get("FileOffset", 0), edits))
    return found


def parameter_name(old):
    """A + the PascalCase of a lower-case parameter name (name -> AName, some_name -> ASomeName)."""
    return "A" + "".join(part[:1].upper() + part[1:] for part in re.split(r"_+", old) if part)


def rename_left_parameters(folders, dry_run):
    """Renames the lower-case parameters clang-tidy leaves: those declared or used inside a macro
    (a lambda inside a test macro, a callback whose body uses a macro). Each is found by the naming
    check and renamed in its parameter list and in the body that follows it; the count is returned,
    and what cannot be renamed this way (the new name is taken) is listed."""
    import naming_check
    count = 0
    for relative, path in naming_check.sources(ROOT, folders):
        text = path.read_text(encoding="utf-8")
        code = naming_check.blank(text)
        spans = naming_check.parameter_spans(code)
        if not spans:
            continue
        for offset, old, open_at, close_at in sorted(spans, reverse=True):
            new = parameter_name(old)
            end = close_at
            body = re.compile(r"[^;{]*?(?=[;{])", re.S).match(code, close_at + 1)
            if body and code[body.end()] == "{":
                body_end = naming_check.matching(code, body.end(), "{", "}")
                if body_end > 0:
                    end = body_end
            scope = code[offset:end + 1]
            if re.search(r"\b%s\b" % re.escape(new), scope):
                print("%s:%d: parameter %s: %s is taken, rename by hand" %
                      (relative, naming_check.line_of(code, offset), old, new))
                continue
            for hit in reversed(list(re.finditer(r"(?<![.\w])%s\b(?!\s*::)" % re.escape(old), scope))):
                at = offset + hit.start()
                text = text[:at] + new + text[at + len(old):]
                code = code[:at] + new + code[at + len(old):]
            count += 1
            if dry_run:
                print("%s:%d: %s -> %s" % (relative, naming_check.line_of(code, offset), old, new))
        if not dry_run:
            path.write_text(text, encoding="utf-8")
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="*")
    parser.add_argument("--all", action="store_true", help="the folders of scripts/naming_folders.txt")
    parser.add_argument("-j", type=int, default=2, help="clang-tidy processes at once (default 2)")
    parser.add_argument("--reuse", action="store_true",
                        help="keep the reports of an earlier run in build/naming/fixes (same sources)")
    parser.add_argument("--dry-run", action="store_true", help="list the renames, edit nothing")
    args = parser.parse_args()
    folders = converted_folders() if args.all else args.folders
    if not folders:
        parser.error("name the folders (or --all)")

    entries = compilation_database()
    sources = sorted({e["file"] for e in entries
                      if any(in_folders(os.path.relpath(member, ROOT), folders)
                             for member in unit_sources(e["file"]))})
    folders_regex = "^%s/(src|tests)/(%s)/" % (re.escape(str(ROOT)),
                                               "|".join(re.escape(f.rstrip("/")) for f in folders))
    print("%d units in %s" % (len(sources), " ".join(folders)), flush=True)

    renames = {}      # (file, offset, length) -> (old name, new name)
    fields_out = {}   # old field name -> new, for fields other folders may reach
    in_macros = set()
    failed = []
    scratch = DB_FOLDER / "fixes"
    if not args.reuse:
        shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        jobs = {pool.submit(tidy_unit, source, folders_regex,
                            os.path.join(scratch, "%d.yaml" % number)): number
                for number, source in enumerate(sources)
                if not (scratch / ("%d.yaml" % number)).exists()}
        for done, job in enumerate(concurrent.futures.as_completed(jobs), 1):
            source, errors = job.result()
            if errors:
                failed.append((source, errors))
            if done % 10 == 0:
                print("  %d/%d" % (done, len(jobs)), flush=True)
    for number in range(len(sources)):
        for kind, old, declared, offset, edits in read_fixes(os.path.join(scratch, "%d.yaml" % number)):
            relative = os.path.relpath(declared, ROOT)
            if not in_folders(relative, folders):
                continue
            if not edits:
                in_macros.add("%s: %s %s" % (relative, kind, old))
                continue
            for path, at, length, proposed in edits:
                if not in_folders(os.path.relpath(path, ROOT), folders):
                    continue
                renames[(path, at, length)] = (old, new_name(kind, old, proposed))
            if kind in ("protected member", "public member", "class member") and OLD_FIELD.fullmatch(old):
                fields_out[old] = new_name(kind, old, "")

    # A unit clang cannot compile still reports the names it saw; the build shows a use it missed.
    for source, errors in failed:
        print("clang-tidy could not compile all of %s:\n  %s" % (source, "\n  ".join(errors)))

    by_file = {}
    for (path, at, length), (old, text) in renames.items():
        by_file.setdefault(path, []).append((at, length, old, text))
    for path in sorted(by_file):
        edits = sorted(set(by_file[path]), reverse=True)
        data = pathlib.Path(path).read_bytes()
        end = len(data) + 1
        for at, length, old, text in edits:
            # clang-tidy 14 also reports the capture default of a lambda ("[&]", "[=]") as a use of
            # each parameter it captures: only the name itself is replaced.
            if data[at:at + length] != old.encode():
                continue
            if at + length > end:
                print("%s: overlapping edits at %d" % (path, at))
                return 1
            end = at
            if args.dry_run:
                print("%s:%d: %s -> %s" % (os.path.relpath(path, ROOT), at,
                                           data[at:at + length].decode(), text))
            else:
                data = data[:at] + text.encode() + data[at + length:]
        if not args.dry_run:
            pathlib.Path(path).write_bytes(data)

    # Fields other folders reach (a subclass elsewhere) are listed; the build of those folders shows
    # each use, and running the tool over them renames it.
    for old in sorted(fields_out):
        print("non-private field renamed: %s -> %s" % (old, fields_out[old]))
    print("%d edits in %d files%s" % (len(renames), len(by_file), " (dry run)" if args.dry_run else ""))
    print("%d parameters renamed that clang-tidy left" % rename_left_parameters(folders, args.dry_run))
    for line in sorted(in_macros):
        print("used inside a macro, rename by hand: %s" % line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
