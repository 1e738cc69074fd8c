#!/usr/bin/env python3
"""A viewer pack of many entries, from a directory and from a ZIP of the same files (one
top folder, deflated), end to end: `zarneview --headless --pack PACK --keys KEYS`, spawn
to exit, with its peak memory (wait4's ru_maxrss).

Time: the pack written by `bench_make_pack` (its ZARNE.DAT, ZARNE.TRN and art) with FILES
small art files more (100,000 unless given), two key scripts: `esc` (the start and the
first screen: the Esc is taken at the browser's first keyboard poll) and `enter wait:...
esc esc` (a piece shown by Enter, left at its end prompt). RUNS runs of each of the four
cases (20 unless given), interleaved (A B C D A B C D); the goal is the ZIP within 1.5x of
the directory.

Memory: the first screen of the same pack with 0, FILES and, unless MILLION is 0,
1,000,000 files more, directory and ZIP, MEMORY_RUNS runs each (3), its peak taken by
`bench_peak_memory` (beside BENCH_MAKE_PACK); the figure is the peak beyond the pack with
none, per file; the goal is at most 150 B a file.

Prints one line a run: "largepack/<case> <ms>" and "largepack/memory/<case>/<files>
<KiB>". Usage: large_pack_startup.py ZARNEVIEW BENCH_MAKE_PACK [RUNS] [FILES]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

zarneview, make_pack = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
peak_memory = os.path.join(os.path.dirname(make_pack), "bench_peak_memory")
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
file_count = int(sys.argv[4]) if len(sys.argv) > 4 else 100000
memory_runs = int(os.environ.get("MEMORY_RUNS", "3"))
million = os.environ.get("MILLION", "1") != "0"
piece_keys = "enter wait:3600000 esc esc"


def small_piece(number):
    rows = [b"\x1b[1;%dm" % (31 + (number + row) % 7) + bytes([0xDB, 0xB2, 0xB1, 0xB0]) * 10
            + b"\r\n" for row in range(4)]
    return b"".join(rows)


def write_pack(directory, extra_files):
    os.mkdir(directory)
    subprocess.run([make_pack, directory, "empty"], check=True)
    for number in range(extra_files):
        with open(os.path.join(directory, "F%07d.ZAR" % number), "wb") as out:
            out.write(small_piece(number))


def write_zip(directory, archive):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as out:
        for name in sorted(os.listdir(directory)):
            out.write(os.path.join(directory, name), "PACK/" + name)


def once(argv, devnull):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("large_pack_startup.py: %s ended with %d"
                 % (argv, os.waitstatus_to_exitcode(status)))
    return (time.perf_counter_ns() - start) / 1e6


def peak_kib(argv):
    run = subprocess.run([peak_memory] + argv, stdout=subprocess.PIPE, check=True)
    return int(run.stdout)


def viewer(pack, keys):
    return [zarneview, "--headless", "--pack", pack, "--keys", keys]


with tempfile.TemporaryDirectory(prefix="zarne-large-pack-",
                                 dir=os.environ.get("ZARNE_BENCH_DIR")) as scratch:
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.chdir(scratch)
    packs = {}
    for files in sorted({0, file_count} | ({1000000} if million else set())):
        directory = os.path.join(scratch, "pack%d" % files)
        write_pack(directory, files)
        write_zip(directory, directory + ".zip")
        packs[files] = (directory, directory + ".zip")

    directory, archive = packs[file_count]
    cases = [("directory/first_screen", viewer(directory, "esc")),
             ("zip/first_screen", viewer(archive, "esc")),
             ("directory/piece", viewer(directory, piece_keys)),
             ("zip/piece", viewer(archive, piece_keys))]
    for name, argv in cases:  # warm the page cache
        for _ in range(2):
            once(argv, devnull)
    samples = {name: [] for name, _ in cases}
    for _ in range(runs):
        for name, argv in cases:
            samples[name].append(once(argv, devnull))
    for name, values in samples.items():
        for value in values:
            print("largepack/%s %.4f" % (name, value))

    for files, (directory, archive) in sorted(packs.items()):
        for kind, pack in (("directory", directory), ("zip", archive)):
            once(viewer(pack, "esc"), devnull)
            for _ in range(memory_runs):
                print("largepack/memory/%s/%d %d" % (kind, files, peak_kib(viewer(pack, "esc"))))
    os.chdir("/")
