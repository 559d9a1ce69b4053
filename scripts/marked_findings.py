"""Compares a checker's findings with the lines its test tree marks as faults (shared by the checks)."""


def compare(expected, reported):
    """Prints the marked lines not found and the found lines not marked; 0 when both sets agree."""
    for relative, number in sorted(expected - reported):
        print("%s:%d: marked, but not found" % (relative, number))
    for relative, number in sorted(reported - expected):
        print("%s:%d: found, but not marked" % (relative, number))
    return 0 if expected and expected == reported else 1
