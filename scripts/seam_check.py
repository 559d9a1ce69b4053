#!/usr/bin/env python3
"""Checks that only the bottom layers call the system.

src/os is the operating-system seam: src/os/system calls the system with plain C++ types; src/os,
the operating-system services in the base types, still calls it for what src/os/system does not
offer. Every C++ file under
<root>/src outside src/os is read; the check fails when one includes a header
of the system's interface (POSIX and Linux: <unistd.h>, <sys/...>, <pthread.h>, <dlfcn.h>, ...) or
calls a function that only the system's interface declares (pthread_..., dlopen, localtime_r,
::open, getenv, ...), even through a standard header: the environment is the system's too. The C++ run-time's <cxxabi.h> and the standard C++
headers (<cerrno>, <ctime>, ...) are not the system; the C forms <errno.h>, <time.h> and <signal.h>
count as the system's, as they declare its interface too. Each use is printed as "file:line: what",
then the count; the exit status is 1 when there is any.

    scripts/seam_check.py [root]              root defaults to the project folder
    scripts/seam_check.py --marked <root>     the check's own test on a tree made for it: passes
                                              when the uses found are exactly on the lines marked
                                              "// found"
"""
import pathlib
import re
import sys

import marked_findings

# The folders that may call the system.
SYSTEM_FOLDERS = ("src/os/",)

# Headers of the system's interface, by name or by folder.
SYSTEM_HEADERS = re.compile(
    r"(sys|arpa|netinet|net|linux|asm|bits)/.*"
    r"|(unistd|fcntl|dlfcn|pthread|signal|poll|dirent|errno|spawn|elf|link|execinfo|netdb|sched"
    r"|time|iconv|pwd|grp|semaphore|termios|syslog|ucontext|glob|fnmatch|wordexp|langinfo|libgen"
    r"|mqueue|aio|ifaddrs|utime|ftw|malloc|strings|resolv|shadow|utmp)\.h")

# Functions only the system's interface declares, wherever they come from.
SYSTEM_CALLS = re.compile(
    r"(?<![\w.>:])(?:::|std::)?("
    r"pthread_\w+|dl(?:open|sym|close|error|addr1?|info|mopen|vsym)|dl_iterate_phdr"
    r"|getpid|getppid|gettid|getrandom|syscall|sysconf|localtime_r|gmtime_r|timegm|clock_gettime"
    r"|nanosleep|usleep|tzset|strerror_r|mmap|munmap|madvise|mprotect|backtrace(?:_symbols)?"
    r"|iconv(?:_open|_close)?|getaddrinfo|freeaddrinfo|inet_ntop|inet_pton|gethostname|uname"
    r"|(?:secure_)?getenv|setenv|unsetenv|putenv|clearenv|mkstemp|mkdtemp|realpath|fileno|popen|pclose|posix_spawnp?|waitpid"
    r"|getuid|geteuid|getpwuid_r?|isatty|fsync|fdatasync|ftruncate|lseek|flock|fchmod|getcwd|_exit"
    r")\s*\(")

# The general names (read, open, ...) count only called as the global function: "::open(".
GLOBAL_CALLS = re.compile(
    r"(?<![\w>])::(open|openat|close|read|write|pread|pwrite|stat|fstat|lstat|access|unlink|rename"
    r"|mkdir|rmdir|chdir|chmod|link|symlink|readlink|kill|fork|pipe|dup2?|socket|connect|poll"
    r"|select|sleep|time|fcntl|ioctl|opendir|readdir|closedir)\s*\(")

INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")



def code_lines(text):
    """The lines of a C++ source with comments blanked (line numbers kept)."""
    out = []
    in_block = False
    for line in text.splitlines():
        code = ""
        i = 0
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                if end < 0:
                    i = len(line)
                else:
                    in_block = False
                    i = end + 2
            elif line.startswith("//", i):
                break
            elif line.startswith("/*", i):
                in_block = True
                i += 2
            else:
                code += line[i]
                i += 1
        out.append(code)
    return out


def uses(path):
    """(line, what) for every use of the system in the file."""
    found = []
    for number, line in enumerate(code_lines(path.read_text(encoding="utf-8", errors="replace")), 1):
        include = INCLUDE.match(line)
        if include:
            if SYSTEM_HEADERS.fullmatch(include.group(1).strip()):
                found.append((number, "includes <%s>" % include.group(1).strip()))
            continue
        for pattern in (SYSTEM_CALLS, GLOBAL_CALLS):
            for call in pattern.finditer(line):
                found.append((number, "calls %s" % call.group(1)))
    return found


def sources(root):
    """(relative name, path) of every C++ file under root/src, in name order."""
    for path in sorted((root / "src").rglob("*")):
        if path.suffix in (".h", ".hpp", ".cpp", ".cc", ".c") and path.is_file():
            yield path.relative_to(root).as_posix(), path


def main():
    args = sys.argv[1:]
    marked = bool(args) and args[0] == "--marked"
    if marked:
        args = args[1:]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent
    if not (root / "src").is_dir():
        print("no src folder in %s" % root)
        return 2
    count = 0
    reported = set()
    for relative, path in sources(root):
        if relative.startswith(SYSTEM_FOLDERS):
            continue
        for number, what in uses(path):
            print("%s:%d: %s" % (relative, number, what))
            reported.add((relative, number))
            count += 1
    print("%d uses of the system outside %s" % (count, " and ".join(f.rstrip("/") for f in SYSTEM_FOLDERS)))
    if not marked:
        return 1 if count else 0
    expected = {(relative, number)
                for relative, path in sources(root)
                for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
                if "// found" in line}
    return marked_findings.compare(expected, reported)


if __name__ == "__main__":
    sys.exit(main())
