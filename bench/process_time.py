#!/usr/bin/env python3
"""Runs a command once, its output to /dev/null, and prints "wall cpu kib": the wall time and the
processor time (user + system) in seconds to the microsecond, of the command's process and its
children, and the peak resident set in KiB of the command's own program.

The peak is the program's own: it is read from the process's VmHWM just before it exits (the process
is traced for its exec and its exit only). The rusage of a child keeps the largest resident set of
everything it ran, the Python process it was forked from included, so wait4's ru_maxrss can never read
less than this interpreter's own size (about 10 MiB); VmHWM belongs to the image that exec started.
A command that itself starts programs (a shell) gives the peak of the shell alone. The interpreter's
own start is not in the figures: the clock starts when the command is spawned. The command's exit
status is this program's."""
import ctypes
import os
import signal
import sys
import time

PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x40, 6

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long


def ptrace(request, pid, data=0):
    if libc.ptrace(request, pid, None, ctypes.c_void_p(data)) == -1:
        err = ctypes.get_errno()
        raise OSError(err, "ptrace(%d): %s" % (request, os.strerror(err)))


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


start = time.perf_counter()
pid = os.fork()
if pid == 0:
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        ptrace(PTRACE_TRACEME, 0)
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)

peak = 0
_, status, usage = os.wait4(pid, 0)  # stopped at its exec, or ended before it
if os.WIFSTOPPED(status):
    ptrace(PTRACE_SETOPTIONS, pid, PTRACE_O_TRACEEXIT)
    ptrace(PTRACE_CONT, pid)
    while True:
        _, status, usage = os.wait4(pid, 0)
        if not os.WIFSTOPPED(status):
            break
        sig = os.WSTOPSIG(status)
        if sig == signal.SIGTRAP and status >> 16 == PTRACE_EVENT_EXIT:
            peak = peak_kib(pid)  # its memory is still there: the exit stop comes before it is freed
            sig = 0
        ptrace(PTRACE_CONT, pid, sig)  # any other stop hands its signal on
wall = time.perf_counter() - start
print("%.6f %.6f %d" % (wall, usage.ru_utime + usage.ru_stime, peak))
sys.exit(os.waitstatus_to_exitcode(status))
