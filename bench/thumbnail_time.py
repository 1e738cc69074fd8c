#!/usr/bin/env python3
"""Time of `zarneview --thumbnail 256 FILE OUT` on the largest art file of the shared corpus,
against `zarneview --headless --show FILE --dump /dev/null` of the same file as the clock's
anchor, the two interleaved (A B A B), RUNS rounds, wall time from spawn to exit; then the
same pair on a 1 GiB sparse binary text with a SAUCE record (510 columns), which the
thumbnail reads 25 rows of and the show reads up to its 64 MiB limit. Every thumbnail is
checked to be a PNG. Prints "thumbnail_time/<name> THUMBNAIL_MS SHOW_MS MIN_MS MAX_MS"
(medians, and the thumbnail's range) per file. Goal: the corpus's largest within 200 ms.
Usage: thumbnail_time.py ZARNEVIEW CORPUS [RUNS]"""
import os
import statistics
import sys
import tempfile

# The art files' names and the spawn-to-exit clock of the PNG timings.
from png_time import ART, once


def largest_art(corpus):
    files = [os.path.join(corpus, name) for name in os.listdir(corpus)
             if os.path.splitext(name)[1].upper() in ART]
    files = [f for f in files if os.path.isfile(f)]
    if not files:
        sys.exit("thumbnail_time.py: no art file in %s" % corpus)
    return max(files, key=os.path.getsize)


def sparse_binary_text(path):
    # A SAUCE record: binary text, 255 (half the width), no flags, after the byte 26.
    sauce = (b"\x1aSAUCE00" + b" " * 75 + b"19960501" + b"\0" * 4 + bytes([5, 255]) +
             b"\0" * 8 + b"\0\0" + b"\0" * 22)
    with open(path, "wb") as f:
        f.truncate((1 << 30) - len(sauce))
        f.seek(0, os.SEEK_END)
        f.write(sauce)


def measure(binary, art, out, runs, devnull):
    cases = [[binary, "--thumbnail", "256", art, out],
             [binary, "--headless", "--show", art, "--dump", os.devnull]]
    for argv in cases:  # warm the page cache
        once(argv, devnull)
    with open(out, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            sys.exit("thumbnail_time.py: %s gave no PNG" % art)
    samples = [[], []]
    for _ in range(runs):
        for i, argv in enumerate(cases):
            samples[i].append(once(argv, devnull))
    return (statistics.median(samples[0]), statistics.median(samples[1]),
            min(samples[0]), max(samples[0]))


def main():
    binary, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    devnull = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory(prefix="zarne-thumbnail-time-",
                                     dir=os.environ.get("ZARNE_BENCH_DIR")) as scratch:
        out = os.path.join(scratch, "thumb.png")
        art = largest_art(corpus)
        print("thumbnail_time/%s %.2f %.2f %.2f %.2f" %
              ((os.path.basename(art),) + measure(binary, art, out, runs, devnull)))
        sparse = os.path.join(scratch, "sparse-1GiB.bin")
        sparse_binary_text(sparse)
        print("thumbnail_time/sparse-1GiB.bin %.2f %.2f %.2f %.2f" %
              measure(binary, sparse, out, runs, devnull))


main()
