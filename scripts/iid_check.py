#!/usr/bin/env python3
"""Checks that no two interfaces of the tree share an interface identifier.

An interface query answers by identifier: two declarations with one identifier but different
operations would let a caller reach one interface's operations through the other's table. Every
C++ file under <root>/src is read for "static constexpr vcl::TGUID IID = vcl::GuidOf("{...}")"
inside a struct or class; each identifier declared by more than one interface is printed as
"identifier: file:line Name, file:line Name", then the count; the exit status is 1 when there is any.

The host's services listed in SHARED are known under one identifier by two names and stay allowed:
each entry says why a caller cannot reach the wrong operations.

    scripts/iid_check.py [root]      root defaults to the project folder
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r"^\s*(?:struct|class)\s+(\w+)")
IID = re.compile(r'static\s+constexpr\s+vcl::TGUID\s+IID\s*=\s*vcl::GuidOf\("\{([0-9A-Fa-f-]+)\}"\)')

SHARED = {
    # The host's object creation: one interface, declared by the backend and by the component library
    # with the same single operation (create the object of a class identifier).
    "87AC64E0-87FF-4CA5-B81C-AD494942703D": {"BackendServiceFactory", "IQvClassIdFactory"},
    # The host gives its grid find dialog and its code-list display settings the same identifier;
    # each is taken from an object made for its own class identifier, never from one object.
    "E574ED1F-A4A4-41B8-808A-EFC8D70B8997": {"IQvGridFindDialogService", "IQvRollComboEditDisplaySettings"},
}


def declarations(root):
    """(identifier, file, line, interface name) of every interface identifier under root/src."""
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc"):
            continue
        name = None
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            found = DECLARATION.match(line)
            if found:
                name = found.group(1)
            found = IID.search(line)
            if found and name:
                yield found.group(1).upper(), path.relative_to(root), number, name


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    by_id = {}
    for iid, path, number, name in declarations(root):
        by_id.setdefault(iid, []).append((path, number, name))
    clashes = 0
    for iid, places in sorted(by_id.items()):
        names = {name for _, _, name in places}
        if len(places) < 2 or names == SHARED.get(iid):
            continue
        clashes += 1
        print(f"{iid}: " + ", ".join(f"{path}:{number} {name}" for path, number, name in places))
    print(f"{clashes} identifier(s) shared by different interfaces")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
