#!/usr/bin/env python3
"""How soon a Ctrl-C ends the viewer in a terminal while it reads an archive: the time from
the Ctrl-C typed to the process's end. The pack is a tar.bz2 of a few kilobytes whose
first entry is 1.5 GiB of zeros, ahead of the demo pack's files: the listing and every
read-out pass over that entry, about 3 s each. Cases, RUNS rounds interleaved (A B C A B
C), each in a pseudo-terminal of 80x25 with a private $TMPDIR:

  read-out   Ctrl-C 300 ms after the terminal is taken: in the first read-out, in raw
             mode, where the key reaches the host's break check
  idle       the reference: the same pack without the huge entry, Ctrl-C 5 s after the
             terminal is taken, when the program waits for keys in the browser (its
             start-up's delays, before, don't look at the keys)
  listing    Ctrl-C 300 ms after the start, while the archive is listed: the terminal is
             not taken yet, so the key is a SIGINT

Each run is checked to end as it should (255, or SIGINT for the listing) and to leave no
private layer. Prints one line per run, "break/<case> <ms>", then the medians and the
ratio of read-out to idle. Usage: break_latency.py ZARNEVIEW DEMO_PACK [RUNS]"""
import bz2
import fcntl
import io
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tarfile
import tempfile
import termios
import time

zarneview, demo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
CHUNK = 64 << 20
HUGE = 1536 << 20


def header(name, size):
    info = tarfile.TarInfo(name)
    info.size, info.mode, info.mtime = size, 0o644, 0
    return info.tobuf(format=tarfile.USTAR_FORMAT)


def make_pack(path, huge):
    """A tar.bz2 of concatenated streams: the zeros are one compressed 64 MiB again and
    again, so the pack is made in a moment."""
    rest = io.BytesIO()
    for name in sorted(os.listdir(demo)):
        data = open(os.path.join(demo, name), "rb").read()
        rest.write(header(name, len(data)) + data + b"\0" * (-len(data) % 512))
    rest.write(b"\0" * 1024)
    with open(path, "wb") as out:
        if huge:
            out.write(bz2.compress(header("HUGE.BIN", huge)))
            chunk = bz2.compress(b"\0" * CHUNK)
            for _ in range(huge // CHUNK):
                out.write(chunk)
        out.write(bz2.compress(rest.getvalue()))


def read_for(master, seconds, seen, until_text=None):
    """Reads the terminal for up to `seconds`, or until `until_text` has come."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if until_text is not None and until_text in seen:
            return True
        ready, _, _ = select.select([master], [], [], 0.01)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                time.sleep(0.01)
    return until_text is None or until_text in seen


def once(pack, when, layers):
    pid, master = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "TMPDIR": layers})
        os.environ.pop("XDG_RUNTIME_DIR", None)
        os.execv(zarneview, [zarneview, "--display", "cells", "--pack", pack])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = bytearray()
    if when == "listing":
        read_for(master, 0.3, seen)
    elif not read_for(master, 30, seen, b"\x1b[?1049h"):
        sys.exit("break_latency.py: the terminal was never taken")
    else:
        read_for(master, 5 if when == "idle" else 0.3, seen)
    start = time.perf_counter_ns()
    os.write(master, b"\x03")
    while True:
        got, status = os.waitpid(pid, os.WNOHANG)
        if got == pid:
            break
        ready, _, _ = select.select([master], [], [], 0.001)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    elapsed_ms = (time.perf_counter_ns() - start) / 1e6
    os.close(master)
    if when == "listing":
        expected = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT
    else:
        expected = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 255
    if not expected:
        sys.exit("break_latency.py: %s ended with status %d" % (when, status))
    if os.listdir(layers):
        sys.exit("break_latency.py: %s left a layer: %s" % (when, os.listdir(layers)))
    return elapsed_ms


scratch_parent = os.environ.get("ZARNE_BENCH_DIR") or None
with tempfile.TemporaryDirectory(prefix="zarne-break-", dir=scratch_parent) as scratch:
    zeros, small = os.path.join(scratch, "zeros.tar.bz2"), os.path.join(scratch, "small.tar.bz2")
    make_pack(zeros, HUGE)
    make_pack(small, 0)
    layers = os.path.join(scratch, "layers")
    os.mkdir(layers)
    cases = [("read-out", zeros, "read-out"), ("idle", small, "idle"),
             ("listing", zeros, "listing")]
    samples = {name: [] for name, _, _ in cases}
    for _ in range(runs):
        for name, pack, when in cases:
            samples[name].append(once(pack, when, layers))
for name, values in samples.items():
    for value in values:
        print("break/%s %.2f" % (name, value))
medians = {name: statistics.median(values) for name, values in samples.items()}
for name, value in medians.items():
    print("break/%s median %.2f ms (%.2f-%.2f)" % (name, value, min(samples[name]),
                                                   max(samples[name])))
print("break/read-out vs idle: x%.2f" % (medians["read-out"] / medians["idle"]))
