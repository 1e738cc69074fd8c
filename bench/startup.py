#!/usr/bin/env python3
"""Start-up of `zarneview --headless --keys esc` on the demo pack (DEMO_PACK: the start,
the first screen, where the Esc is taken at the browser's first keyboard poll, and the
closing animation on the virtual clock) and in a directory holding only an empty
ZARNE.TRN (a pack without ZARNE.DAT: the program stops at once), against an empty C++
program linked the same way as far as libc and libstdc++ go: RUNS runs of each,
interleaved (A B C A B C), wall time from spawn to exit. Prints one line per run:
"startup/<case> <ms>" (cases demo, zarneview, empty). Usage: startup.py ZARNEVIEW
EMPTY_PROGRAM [RUNS] [DEMO_PACK]"""
import os
import sys
import tempfile
import time

zarneview, empty = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 200
cases = [("zarneview", [zarneview, "--headless", "--keys", "esc"]), ("empty", [empty])]
if len(sys.argv) > 4:
    cases.insert(0, ("demo", [zarneview, "--headless", "--pack", os.path.abspath(sys.argv[4]),
                              "--keys", "esc"]))


def once(argv, devnull):
    # posix_spawn, so that what is timed is the program's start and not a fork of Python.
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    os.waitpid(pid, 0)
    return (time.perf_counter_ns() - start) / 1e6


with tempfile.TemporaryDirectory(prefix="zarne-startup-") as scratch:
    os.chdir(scratch)
    # A pack's news file: without either data file the directory would be art as found.
    open("ZARNE.TRN", "wb").close()
    devnull = os.open(os.devnull, os.O_WRONLY)
    for name, argv in cases:  # warm the page cache
        for _ in range(5):
            once(argv, devnull)
    samples = {name: [] for name, _ in cases}
    for _ in range(runs):
        for name, argv in cases:
            samples[name].append(once(argv, devnull))
    leftovers = [name for name in os.listdir(scratch) if name != "ZARNE.TRN"]
    os.chdir("/")
    if leftovers:
        sys.exit("startup.py: the viewer left files behind: %s" % leftovers)
for name, values in samples.items():
    for value in values:
        print("startup/%s %.4f" % (name, value))
