#!/usr/bin/env python3
"""Runs a command once, its output to /dev/null, and prints "wall cpu kib": the wall time and the
processor time (user + system) in seconds to the microsecond, and the peak resident set in KiB, of
the command's process and its children. The interpreter's own start is not in the figures: the clock
starts when the command is spawned. The command's exit status is this program's."""
import os
import subprocess
import sys
import time

start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
print("%.6f %.6f %d" % (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
sys.exit(os.waitstatus_to_exitcode(status))
