#!/usr/bin/env python3
"""Checks the naming rule of fields and parameters over the converted folders, fast.

The rule (docs/design/README.md, "Style"): a private or protected data member is F + PascalCase
(FOwner); a parameter starts with an upper-case letter (AName, Sender, Value); the old field style
fName is gone from the code. clang-tidy (.clang-tidy) checks the rule exactly but needs minutes;
this check reads the sources of the folders listed in scripts/naming_folders.txt (src/<folder>,
tests/<folder>) with comments, strings and preprocessor lines blanked, and reports:
  - any identifier in the old field style (fName);
  - a data member declared in a private or protected section of a class whose name is not FName;
  - a named parameter of a function, constructor or lambda that starts with a lower-case letter.
Each finding is printed as "file:line: what", then the count; the exit status is 1 when there is any.

    scripts/naming_check.py [root]              root defaults to the project folder
    scripts/naming_check.py --marked <root>     the check's own test on a tree made for it (every
                                                folder under <root>/src counts as converted): passes
                                                when the findings are exactly on the lines marked
                                                "// found"
"""
import pathlib
import re
import sys

import marked_findings

SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
CHECK_TREE = re.compile(r"^tests/.*/\w+_check/")
OLD_FIELD = re.compile(r"(?<![\w.])f[A-Z]\w*\b")
# A name that may follow "name(" without starting a parameter list.
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof",
                 "alignas", "noexcept", "static_assert", "__attribute__", "defined", "throw", "co_await",
                 "co_return", "assert", "typeid", "requires", "explicit"}
BUILTIN_TYPES = {"void", "bool", "char", "char8_t", "char16_t", "char32_t", "wchar_t", "short", "int",
                 "long", "float", "double", "signed", "unsigned", "auto", "size_t", "ptrdiff_t"}
# "Type name", "Type* name", "const Type& name", "Type&& name": a declaration, never an expression.
PARAMETER = re.compile(r"^(?:(?:const|volatile|struct|class|enum|typename)\s+)*"
                       r"(?P<type>[A-Za-z_][\w:]*(?:\s*<.*>)?(?:::\w+)*)"
                       r"(?:\s+const)?(?P<ref>[*&]*(?:\s*const\s*[*&]+)*)"
                       r"(?:\s+|(?<=[*&]))(?:\.\.\.\s*)?(?P<name>[A-Za-z_]\w*)(?:\s*\[[^\]]*\])?$", re.S)
FIELD = re.compile(r"^(?:(?:mutable|const|volatile|inline|std::atomic)\s+)*[A-Za-z_][\w:]*(?:\s*<.*>)?"
                   r"(?:\s+const)?[\s*&]+(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=.*|\{.*\})?$", re.S)
FIELD_SKIP = re.compile(r"^(using|typedef|friend|static|enum|class|struct|union|template|return|"
                        r"VCL_|Q_|public|private|protected|operator|virtual|explicit|constexpr)\b")


# What blank() clears: comments, raw strings, strings, character literals (not a digit separator as
# in 1'000) and preprocessor lines with their continuations.
NOT_CODE = re.compile(r"//[^\n]*"
                      r"|/\*.*?\*/"
                      r"|\bR\"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)\""
                      r"|\"(?:\\.|[^\"\\\n])*\""
                      r"|(?<![\w'])'(?:\\.|[^'\\\n])*'"
                      r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.S | re.M)


def blank(text):
    """The text with comments, string and character literals and preprocessor lines blanked;
    line breaks and columns are kept, so positions stay those of the file."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def split_top(text, separator):
    """text split at separator outside (), <>, [] and {}."""
    parts, depth, start = [], 0, 0
    for k, c in enumerate(text):
        if c in "(<[{":
            depth += 1
        elif c in ")>]}" and depth > 0:
            depth -= 1
        elif c == separator and depth == 0:
            parts.append((start, text[start:k]))
            start = k + 1
    parts.append((start, text[start:]))
    return parts


def matching(text, start, open_c, close_c):
    """Offset of the bracket closing the one at start, or -1."""
    depth = 0
    for k in range(start, len(text)):
        if text[k] == open_c:
            depth += 1
        elif text[k] == close_c:
            depth -= 1
            if depth == 0:
                return k
    return -1


def parameter_spans(code):
    """(offset of the name, name, offset of the list's "(", of its ")") of each lower-case parameter."""
    found = []
    for call in re.finditer(r"(\b[A-Za-z_]\w*|\]|\))\s*(?:<[^<>;(){}]*>\s*)?\(", code):
        word = call.group(1)
        if word in NOT_FUNCTIONS:
            continue
        open_at = call.end() - 1
        close_at = matching(code, open_at, "(", ")")
        if close_at < 0:
            continue
        inner = code[open_at + 1:close_at]
        if ";" in inner or "{" in inner:
            continue
        for start, parameter in split_top(inner, ","):
            if "(" in parameter:
                continue
            declaration = parameter.split("=", 1)[0].strip()
            if "=" in parameter and "==" in parameter:
                continue
            m = PARAMETER.match(declaration)
            if not m:
                continue
            type_name = m.group("type").split("<", 1)[0]
            last = type_name.split("::")[-1]
            if type_name in ("const", "return", "new", "delete", "throw", "case", "goto", "else", "typename"):
                continue
            if not (last in BUILTIN_TYPES or last.endswith("_t") or last[:1].isupper() or "::" in type_name
                    or "<" in m.group("type")):
                continue
            if m.group("ref") == "" and not re.search(r"\s", declaration.strip()):
                continue
            name = m.group("name")
            if name[0].islower() or name[0] == "_":
                lead = len(parameter) - len(parameter.lstrip())
                offset = open_at + 1 + start + lead + m.start("name")
                found.append((offset, name, open_at, close_at))
    return found


def parameter_findings(code):
    return [(line_of(code, offset), "parameter '%s' starts with a lower-case letter" % name)
            for offset, name, _, _ in parameter_spans(code)]


def field_findings(code):
    """Data members of private and protected sections whose names are not FName."""
    found = []
    stack = []  # per open brace: None, or the class's current access
    statement_start = 0
    k, n = 0, len(code)
    while k < n:
        c = code[k]
        if c == "{":
            head = code[statement_start:k]
            kind = re.search(r"\b(class|struct|union)\b(?![^<]*>)[^;()=]*$", head)
            if kind and not re.search(r"\benum\b", head):
                stack.append("private" if kind.group(1) == "class" else "public")
            else:
                stack.append(None)
            statement_start = k + 1
        elif c == "}":
            if stack:
                stack.pop()
            statement_start = k + 1
        elif c == ";" or (c == ":" and code[k - 1:k] != ":" and code[k + 1:k + 2] != ":"):
            text = code[statement_start:k].strip()
            label = re.search(r"(?:^|[)\s])(public|private|protected)\s*$", text) if c == ":" else None
            if label:
                if stack and stack[-1] is not None:
                    stack[-1] = label.group(1)
                statement_start = k + 1
            elif c == ";":
                if stack and stack[-1] in ("private", "protected") and text and "operator" not in text \
                        and "(" not in re.sub(r"<[^;]*>", "", text).split("=")[0].split("{")[0] \
                        and not FIELD_SKIP.match(text):
                    for start, piece in split_top(text, ","):
                        m = FIELD.match(piece.strip())
                        if m and not re.fullmatch(r"F[A-Z0-9_]\w*", m.group("name")):
                            offset = code.index(m.group("name"), statement_start + len(code[statement_start:k]) - len(code[statement_start:k].lstrip()) + start)
                            found.append((line_of(code, offset),
                                          "%s field '%s' is not FName" % (stack[-1], m.group("name"))))
                        break  # only the first declarator has the type in front
                statement_start = k + 1
        k += 1
    return found


def findings(path):
    code = blank(path.read_text(encoding="utf-8", errors="replace"))
    found = [(line_of(code, m.start()), "'%s' is in the old field style" % m.group(0))
             for m in OLD_FIELD.finditer(code)]
    found += parameter_findings(code)
    found += field_findings(code)
    return sorted(set(found))


def converted_folders(root):
    text = (root / "scripts" / "naming_folders.txt").read_text(encoding="utf-8")
    return [line.split("#", 1)[0].strip() for line in text.splitlines() if line.split("#", 1)[0].strip()]


def sources(root, folders):
    for top in ("src", "tests"):
        for folder in folders:
            base = root / top / folder
            if not base.is_dir():
                continue
            for path in sorted(base.rglob("*")):
                relative = path.relative_to(root).as_posix()
                # The trees the checks test themselves on (tests/os/seam_check, ...) break rules on purpose.
                if path.suffix in SUFFIXES and path.is_file() and not CHECK_TREE.search(relative):
                    yield relative, path


def main():
    args = sys.argv[1:]
    marked = bool(args) and args[0] == "--marked"
    if marked:
        args = args[1:]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    if marked:
        folders = sorted(p.name for p in (root / "src").iterdir() if p.is_dir())
    else:
        folders = converted_folders(root)
    count = 0
    reported = set()
    seen = set()
    for relative, path in sources(root, folders):
        if relative in seen:
            continue
        seen.add(relative)
        for number, what in findings(path):
            print("%s:%d: %s" % (relative, number, what))
            reported.add((relative, number))
            count += 1
    print("%d names against the rule in %s" % (count, " ".join(folders)))
    if not marked:
        return 1 if count else 0
    expected = {(relative, number)
                for relative, path in sources(root, folders)
                for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
                if "// found" in line}
    return marked_findings.compare(expected, reported)


if __name__ == "__main__":
    sys.exit(main())
