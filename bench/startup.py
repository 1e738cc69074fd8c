#!/usr/bin/env python3
"""Start-up of `zarneview --headless --keys esc` on the demo pack (DEMO_PACK: the start,
the first screen, where the Esc is taken at the browser's first keyboard poll, and the
closing animation on the virtual clock) and in a directory holding only an empty
ZARNE.TRN (a pack without ZARNE.DAT: the program stops at once), against an empty C++
program linked the same way as far as libc and libstdc++ go: RUNS runs of each,
interleaved (A B C A B C), wall time from spawn to exit. Where /dev/shm is a tmpfs, the
demo pack again with the private layer there (case demo_tmpfs: XDG_RUNTIME_DIR set to a
0700 directory of it, as a desktop session's /run/user/UID is a tmpfs): making and
removing the layer's directory costs more on a disk's file system (on an ext4 without a
journal mounted with discard, a synchronous discard of the directory's block). Prints one
line per run: "startup/<case> <ms>" (cases demo, demo_tmpfs, zarneview, empty). Usage:
startup.py ZARNEVIEW EMPTY_PROGRAM [RUNS] [DEMO_PACK]"""
import os
import shutil
import sys
import tempfile
import time

zarneview, empty = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 200
cases = [("zarneview", [zarneview, "--headless", "--keys", "esc"], None), ("empty", [empty], None)]


def on_tmpfs(path):
    with open("/proc/mounts") as mounts:
        return any(line.split()[1:3] == [path, "tmpfs"] for line in mounts)


session_dir = None
if len(sys.argv) > 4:
    demo = [zarneview, "--headless", "--pack", os.path.abspath(sys.argv[4]), "--keys", "esc"]
    cases.insert(0, ("demo", demo, None))
    if on_tmpfs("/dev/shm"):
        session_dir = tempfile.mkdtemp(prefix="zarne-startup-", dir="/dev/shm")
        cases.insert(1, ("demo_tmpfs", demo, dict(os.environ, XDG_RUNTIME_DIR=session_dir)))


def once(argv, devnull, env=None):
    # posix_spawn, so that what is timed is the program's start and not a fork of Python.
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env if env is not None else os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    os.waitpid(pid, 0)
    return (time.perf_counter_ns() - start) / 1e6


with tempfile.TemporaryDirectory(prefix="zarne-startup-") as scratch:
    os.chdir(scratch)
    # A pack's news file: without either data file the directory would be art as found.
    open("ZARNE.TRN", "wb").close()
    devnull = os.open(os.devnull, os.O_WRONLY)
    for name, argv, env in cases:  # warm the page cache
        for _ in range(5):
            once(argv, devnull, env)
    samples = {name: [] for name, _, _ in cases}
    for _ in range(runs):
        for name, argv, env in cases:
            samples[name].append(once(argv, devnull, env))
    leftovers = [name for name in os.listdir(scratch) if name != "ZARNE.TRN"]
    os.chdir("/")
    if session_dir is not None:
        shutil.rmtree(session_dir)
    if leftovers:
        sys.exit("startup.py: the viewer left files behind: %s" % leftovers)
for name, values in samples.items():
    for value in values:
        print("startup/%s %.4f" % (name, value))
