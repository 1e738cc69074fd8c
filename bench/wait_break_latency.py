#!/usr/bin/env python3
"""How soon a Ctrl-C ends the viewer in a terminal while the program only waits on the
clock: the time from the Ctrl-C typed to the process's end, on the demo pack. Cases, RUNS
rounds interleaved (A B C A B C), each in a pseudo-terminal of 80x25 with a private
$TMPDIR:

  start      Ctrl-C as soon as the start's white flash is sent: in its fade, retrace
             waits and nothing else
  closing    Esc once the browser waits for keys, Ctrl-C 1 s later: in the closing
             animation, delays of 1 to 10 ms and a pause of 300 ms
  idle       the reference: Ctrl-C while the browser waits for keys (5 s after the
             terminal is taken), where a key read takes it

Each run is checked to end with 255 and to leave no private layer. Prints one line per
run, "wait-break/<case> <ms>", then the medians and the ratios to idle.
Usage: wait_break_latency.py ZARNEVIEW DEMO_PACK [RUNS]"""
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import termios
import time

zarneview, demo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
WHITE = b"\x1b[48;2;255;255;255m"  # the flash, in 24-bit colour
TAKEN = b"\x1b[?1049h"             # the terminal taken


def read_for(master, seconds, seen, until=None):
    """Reads the terminal for up to `seconds`, or until `until` has come."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if until is not None and until in seen:
            return True
        ready, _, _ = select.select([master], [], [], 0.005)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                time.sleep(0.005)
    return until is None or until in seen


def need(found, what):
    if not found:
        sys.exit("wait_break_latency.py: %s never came" % what)


def once(when, layers):
    pid, master = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "COLORTERM": "truecolor", "TMPDIR": layers})
        os.environ.pop("XDG_RUNTIME_DIR", None)
        os.execv(zarneview, [zarneview, "--display", "cells", demo])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = bytearray()
    if when == "start":
        need(read_for(master, 30, seen, WHITE), "the flash")
    else:
        need(read_for(master, 30, seen, TAKEN), "the terminal")
        read_for(master, 5, seen)
        if when == "closing":
            os.write(master, b"\x1b")
            read_for(master, 1, seen)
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
    if not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 255):
        sys.exit("wait_break_latency.py: %s ended with status %d" % (when, status))
    left = [user + "/" + layer for user in os.listdir(layers)
            for layer in os.listdir(os.path.join(layers, user))]
    if left:
        sys.exit("wait_break_latency.py: %s left a layer: %s" % (when, left))
    return elapsed_ms


scratch_parent = os.environ.get("ZARNE_BENCH_DIR") or None
with tempfile.TemporaryDirectory(prefix="zarne-wait-break-", dir=scratch_parent) as scratch:
    layers = os.path.join(scratch, "layers")
    os.mkdir(layers)
    cases = ["start", "closing", "idle"]
    samples = {name: [] for name in cases}
    for _ in range(runs):
        for name in cases:
            samples[name].append(once(name, layers))
for name, values in samples.items():
    for value in values:
        print("wait-break/%s %.2f" % (name, value))
medians = {name: statistics.median(values) for name, values in samples.items()}
for name, value in medians.items():
    print("wait-break/%s median %.2f ms (%.2f-%.2f)" % (name, value, min(samples[name]),
                                                        max(samples[name])))
for name in ("start", "closing"):
    print("wait-break/%s vs idle: x%.2f" % (name, medians[name] / medians["idle"]))
