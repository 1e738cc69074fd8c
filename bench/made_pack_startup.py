#!/usr/bin/env python3
"""Start of a made pack: 1,000 art files with SAUCE records (long names, as downloaded),
opened as art as found from a directory and from a ZIP (one top folder, deflated), against
the same directory after `zarnepack build --sauce` made it a pack (ZARNE.DAT and
ZARNE.TRN written). Each run is `zarneview --headless --pack PACK --keys esc`, spawn to
exit: the start, the first screen (the Esc is taken at the browser's first keyboard
poll) and the closing animation on the virtual clock, the same in every case. RUNS runs
of each, interleaved (A B C A B C). Prints one line per run: "madepack/<case> <ms>".
Usage: made_pack_startup.py ZARNEVIEW ZARNEPACK [RUNS] [FILES]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

zarneview, zarnepack = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
file_count = int(sys.argv[4]) if len(sys.argv) > 4 else 1000


def sauce(title, author, group):
    record = b"SAUCE00" + title.ljust(35)[:35] + author.ljust(20)[:20] + group.ljust(20)[:20]
    return record + b"19960501" + bytes(128 - len(record) - 8)


def piece(number):
    """About 4 KiB of coloured blocks, then the end of text and a SAUCE record."""
    rows = []
    for row in range(24):
        colour = 31 + (number + row) % 7
        rows.append(b"\x1b[1;%dm" % colour + bytes([0xDB, 0xB2, 0xB1, 0xB0]) * 40 + b"\r\n")
    title = b"Piece number %d of the pack" % number
    return b"".join(rows) + b"\x1a" + sauce(title, b"Artist %d" % (number % 37), b"Zarne")


def once(argv, devnull):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("made_pack_startup.py: %s ended with %d" % (argv, os.waitstatus_to_exitcode(status)))
    return (time.perf_counter_ns() - start) / 1e6


with tempfile.TemporaryDirectory(prefix="zarne-made-pack-") as scratch:
    art = os.path.join(scratch, "art")
    os.mkdir(art)
    for number in range(file_count):
        name = "piece number %04d by artist %d.ans" % (number, number % 37)
        with open(os.path.join(art, name), "wb") as out:
            out.write(piece(number))
    archive = os.path.join(scratch, "art.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for name in sorted(os.listdir(art)):
            out.write(os.path.join(art, name), "ART/" + name)
    built = os.path.join(scratch, "built")
    shutil.copytree(art, built)
    subprocess.run([zarnepack, "build", "--sauce", built], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cases = [(name, [zarneview, "--headless", "--pack", pack, "--keys", "esc"])
             for name, pack in (("directory", art), ("zip", archive), ("built", built))]
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.chdir(scratch)
    for name, argv in cases:  # warm the page cache
        for _ in range(3):
            once(argv, devnull)
    samples = {name: [] for name, _ in cases}
    for _ in range(runs):
        for name, argv in cases:
            samples[name].append(once(argv, devnull))
    os.chdir("/")
for name, values in samples.items():
    for value in values:
        print("madepack/%s %.4f" % (name, value))
