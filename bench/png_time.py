#!/usr/bin/env python3
"""Time of `zarneview --headless --show FILE --png OUT --whole` against Debian's ansilove
(`ansilove -b 9 FILE -o OUT`, the same 9-pixel cells), side by side on every file of the
shared art corpus: RUNS rounds, the two interleaved (A B A B), wall time from spawn to
exit. ansilove is only the clock's anchor: its pictures are written to a scratch file and
never read. Prints "png_time/<file> OURS_MS ANSILOVE_MS" (medians) per file, then
"png_time/aggregate WORST_RATIO FILES". Usage: png_time.py ZARNEVIEW CORPUS [RUNS]"""
import os
import shutil
import statistics
import sys
import tempfile
import time

ART = (".ANS", ".ASC", ".DIZ", ".BIN", ".XB", ".ADF", ".IDF", ".TND", ".PCB", ".AVT")


def once(argv, devnull):
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                        (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    if status != 0:
        sys.exit("%s: %s failed" % (os.path.basename(sys.argv[0]), " ".join(argv)))
    return (time.perf_counter_ns() - start) / 1e6


def main():
    binary, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    if not shutil.which("ansilove"):
        sys.exit("png_time.py: no ansilove on the PATH (apt-get install ansilove)")
    worst = 0.0
    files = 0
    devnull = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory(prefix="zarne-png-time-") as scratch:
        ours_png, theirs_png = os.path.join(scratch, "ours.png"), os.path.join(scratch, "al.png")
        for name in sorted(os.listdir(corpus)):
            art = os.path.join(corpus, name)
            if os.path.splitext(name)[1].upper() not in ART or not os.path.isfile(art):
                continue
            cases = [[binary, "--headless", "--show", art, "--png", ours_png, "--whole"],
                     ["ansilove", "-b", "9", art, "-o", theirs_png]]
            for argv in cases:  # warm the page cache
                once(argv, devnull)
            samples = [[], []]
            for _ in range(runs):
                for i, argv in enumerate(cases):
                    samples[i].append(once(argv, devnull))
            ours, theirs = statistics.median(samples[0]), statistics.median(samples[1])
            print("png_time/%s %.2f %.2f" % (name, ours, theirs))
            worst = max(worst, ours / theirs)
            files += 1
    print("png_time/aggregate %.3f %d" % (worst, files))


if __name__ == "__main__":
    main()
