#!/usr/bin/env python3
"""The soak run: the viewer in the headless host through a long key script (100,000 keys
unless told) on a copy of the demo pack with extra art files, with its memory, open file
descriptors and temporary files sampled at every snap of the script and checked at the
end: nothing may grow, nothing may be left behind.

The dumps go through a named pipe of one page that this script reads. A snap writes a
dump several pages long, so while the script has read no more than the dump's first line,
the viewer is held inside that write, at the snap, waiting for a key: each sample shows
the viewer at a known key of the script, in the state the script put it in (the browser,
a display's end prompt or the group dialog).

Usage: soak.py --binary ZARNEVIEW [--keys N] [--runs R] [--valgrind-keys N] ...
Standard library only."""
import argparse
import fcntl
import hashlib
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak_keys  # noqa: E402

DUMP_LINES = 52
READ_BYTES = 64
PIPE_BYTES = 4096
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
F_GETPIPE_SZ = getattr(fcntl, "F_GETPIPE_SZ", 1032)
HIGHLIGHT_ATTRIBUTE = "0D"  # bright magenta on black: the highlighted list entry


class Sample:
    """The viewer's memory, descriptors, run state and temporary files at a dump; `snap` is
    None at the final dump."""

    def __init__(self, snap, pid, pack, originals):
        fields = {}
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        self.keys = snap.keys_before if snap else None
        self.where = snap.where if snap else "end"
        self.rss_kib = int(fields["VmRSS"].split()[0])
        self.hwm_kib = int(fields["VmHWM"].split()[0])
        self.fds = len(os.listdir("/proc/%d/fd" % pid))
        with open("/proc/%d/stat" % pid) as f:
            self.state = f.read().rpartition(")")[2].split()[0]
        self.temp_files = sorted(set(os.listdir(pack)) - originals)


def file_hashes(directory):
    hashes = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as f:
            hashes[name] = hashlib.sha256(f.read()).hexdigest()
    return hashes


def write_script(path, tokens):
    with open(path, "w") as f:
        for i in range(0, len(tokens), 20):
            f.write(" ".join(tokens[i:i + 20]) + "\n")


def prepare(work, args):
    """A fresh pack under `work` and the script for it: (pack, originals, hashes, snaps, script)."""
    pack = os.path.join(work, "pack")
    soak_keys.make_pack(pack, args.demo_pack, args.extra_files, args.seed)
    groups = soak_keys.group_lists(pack)
    tokens, snaps = soak_keys.make_script(groups, args.keys, args.snap_every, args.seed)
    script = os.path.join(work, "keys.txt")
    write_script(script, tokens)
    return pack, set(os.listdir(pack)), file_hashes(pack), snaps, script


def open_dump_pipe(path):
    os.mkfifo(path)
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        fcntl.fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES)
    except OSError:
        pass  # the samples then may come late; the state check below shows it
    return fd, fcntl.fcntl(fd, F_GETPIPE_SZ)


def run_session(binary, pack, script, work, snaps, originals, timeout_s):
    """Runs one session, sampling at each dump; a session that outlasts `timeout_s` is
    killed. Returns a dict of what was seen."""
    dump_path = os.path.join(work, "dump.fifo")
    fd, pipe_bytes = open_dump_pipe(dump_path)
    samples = []
    dumps = bytearray()
    pending = bytearray()
    line_in_dump = 0
    dump_count = 0
    writer_seen = False
    with open(os.path.join(work, "stdout"), "wb") as out, \
            open(os.path.join(work, "stderr"), "wb") as err:
        started = time.monotonic()
        proc = subprocess.Popen([binary, "--headless", "--keys", "@" + script,
                                 "--dump", dump_path], cwd=pack, stdout=out, stderr=err)
        status = None
        while True:
            select.select([fd], [], [], 0.5)
            if time.monotonic() - started > timeout_s and proc.returncode is None:
                proc.kill()
                proc.returncode = -9
            try:
                chunk = os.read(fd, READ_BYTES)
            except BlockingIOError:
                writer_seen = True
                continue
            if not chunk:
                # No writer: not yet opened, or gone after the end.
                pid, raw, usage = os.wait4(proc.pid, os.WNOHANG)
                if pid:
                    status = (raw, usage)
                    break
                if writer_seen:
                    pid, raw, usage = os.wait4(proc.pid, 0)
                    status = (raw, usage)
                    break
                time.sleep(0.001)
                continue
            writer_seen = True
            dumps += chunk
            pending += chunk
            while b"\n" in pending:
                line, _, rest = pending.partition(b"\n")
                pending = bytearray(rest)
                if line_in_dump == 0 and line.startswith(b"=== t="):
                    snap = snaps[dump_count] if dump_count < len(snaps) else None
                    try:
                        samples.append(Sample(snap, proc.pid, pack, originals))
                    except (OSError, KeyError, IndexError):
                        pass  # the viewer is already gone
                    dump_count += 1
                line_in_dump = (line_in_dump + 1) % DUMP_LINES
        elapsed_s = time.monotonic() - started
        proc.returncode = os.waitstatus_to_exitcode(status[0])
    os.close(fd)
    with open(os.path.join(work, "stderr"), "rb") as f:
        stderr_text = f.read().decode("utf-8", "replace").strip()
    with open(os.path.join(work, "dumps.txt"), "wb") as f:
        f.write(dumps)
    return {
        "exit_code": proc.returncode, "stderr": stderr_text, "elapsed_s": elapsed_s,
        "cpu_s": status[1].ru_utime + status[1].ru_stime,
        "samples": samples, "dumps": dumps.decode("utf-8", "replace"), "pipe_bytes": pipe_bytes,
    }


END_PROMPT = "[P] - Pause   [SPACE] [ESC] [ENTER] - Abort"
MARK = "\u25a0"
MARK_LOOKS = {"listed": "0F", "cursor": "03", "unlisted": "08"}


def check_browser(rows, attributes, snap):
    speed = rows[24][7:13]
    if speed != soak_keys.SPEED_WORDS[snap.speed]:
        return "speed word %r, expected %r" % (speed, soak_keys.SPEED_WORDS[snap.speed])
    row = snap.line + 4
    if rows[row][2] != "\u2500" or rows[row][15] != "\u2500":
        return "no highlight bar on row %d" % (row + 1)
    if rows[row][3:15] != snap.key:
        return "highlighted %r, expected %r" % (rows[row][3:15], snap.key)
    lit = [r + 1 for r in range(5, 18) if attributes[r][6:8] == HIGHLIGHT_ATTRIBUTE]
    if lit != [row + 1]:
        return "highlighted rows %s, expected row %d" % (lit, row + 1)
    return None


def check_dialog(rows, attributes, snap):
    for g in range(1, 11):
        x = 46 if g <= 5 else 57
        y = 15 + (g - 1) % 5
        if snap.mask[g - 1]:
            look = "listed"
        else:
            look = "cursor" if g == snap.cursor else "unlisted"
        cell = rows[y - 1][x - 1]
        attribute = attributes[y - 1][2 * (x - 1):2 * x]
        if cell != MARK or attribute != MARK_LOOKS[look]:
            return "group %d's mark %r in %s, expected %s (%s)" % (
                g, cell, attribute, MARK_LOOKS[look], look)
    return None


def check_snap(block, snap):
    """What is wrong with a snap's screen, given the state it must show, or None."""
    rows = block[1:26]
    attributes = block[27:52]
    if snap.where == "browser":
        return check_browser(rows, attributes, snap)
    if snap.where == "dialog":
        return check_dialog(rows, attributes, snap)
    if rows[24][18:61] != END_PROMPT:
        return "row 25 %r, expected the end prompt" % rows[24][18:61].strip()
    return None


def check_dumps(text, snaps):
    """(faults, virtual end ms, final header) for the dump text of a session."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    faults = []
    if len(lines) % DUMP_LINES:
        return ["%d dump lines: not whole dumps" % len(lines)], 0, ""
    blocks = [lines[i:i + DUMP_LINES] for i in range(0, len(lines), DUMP_LINES)]
    if len(blocks) != len(snaps) + 1:
        faults.append("%d dumps, expected %d snaps and the final one: the session ended "
                      "early or late" % (len(blocks), len(snaps)))
    times = []
    for block in blocks:
        match = re.match(r"=== t=(\d+) ", block[0])
        times.append(int(match.group(1)) if match else -1)
    if any(b <= a for a, b in zip(times, times[1:])):
        faults.append("the virtual clock of the dumps does not rise")
    for block, snap in zip(blocks, snaps):
        fault = check_snap(block, snap)
        if fault:
            faults.append("snap (%s) after %d keys: %s" % (snap.where, snap.keys_before, fault))
    return faults, times[-1] if times else 0, blocks[-1][0] if blocks else ""


def verdict(ok):
    return "pass" if ok else "FAIL"


def descriptor_row(samples, where):
    fds = [s.fds for s in samples if s.where == where]
    if not fds:
        return ("open descriptors, %s snaps" % where, "no snap", "")
    return ("open descriptors, %s snaps" % where, "%d snaps: %d..%d" % (len(fds), min(fds),
            max(fds)), verdict(min(fds) == max(fds)))


def evaluate(result, args, pack, originals, hashes, snaps):
    """The rows of the table: (check, figure, verdict)."""
    rows = []
    samples = [s for s in result["samples"] if s.keys is not None]
    faults, end_ms, final_header = check_dumps(result["dumps"], snaps)
    keys_typed = snaps[-1].keys_before + 1 if snaps else 0
    kinds = {where: sum(1 for snap in snaps if snap.where == where)
             for where in ("browser", "prompt", "dialog")}
    rows.append(("keys typed, screens checked", "%d keys; snaps: %s" % (
        keys_typed, ", ".join("%d %s" % (n, where) for where, n in kinds.items())),
        verdict(keys_typed == args.keys and not faults)))
    for fault in faults[:5]:
        rows.append(("  fault", fault, "FAIL"))
    rows.append(("exit code", "%d, stderr %r" % (result["exit_code"], result["stderr"][:60]),
                 verdict(result["exit_code"] == 0 and not result["stderr"])))
    held = [s for s in samples if s.state != "S"]
    rows.append(("samples taken inside a snap", "%d of %d snaps (pipe %d B)" %
                 (len(samples) - len(held), len(snaps), result["pipe_bytes"]),
                 verdict(len(samples) == len(snaps) and not held)))
    browser = [s for s in samples if s.where == "browser" and s.keys >= args.start_keys]
    if len(browser) < 2:
        rows.append(("samples", "fewer than 2 after %d keys" % args.start_keys, "FAIL"))
        return rows, end_ms
    start, end = browser[0], browser[-1]
    for name, field in (("VmRSS", "rss_kib"), ("VmHWM", "hwm_kib")):
        a, b = getattr(start, field), getattr(end, field)
        rows.append(("%s, %d keys -> %d keys" % (name, start.keys, end.keys),
                     "%d KiB -> %d KiB (%+d KiB, bound +%d)" % (a, b, b - a, args.growth_kib),
                     verdict(b - a <= args.growth_kib)))
    rows.append(("open descriptors, %d keys -> %d keys" % (start.keys, end.keys),
                 "%d -> %d" % (start.fds, end.fds), verdict(start.fds == end.fds)))
    for where in ("browser", "prompt", "dialog"):
        rows.append(descriptor_row(samples, where))
    during = sorted({name for s in samples for name in s.temp_files})
    rows.append(("temporary files during", ", ".join(during) or "none",
                 verdict(set(during) <= soak_keys.TEMP_FILES)))
    left = sorted(set(os.listdir(pack)) - originals)
    changed = sorted(n for n, h in file_hashes(pack).items() if n in hashes and hashes[n] != h)
    missing = sorted(originals - set(os.listdir(pack)))
    rows.append(("files after the end", "left %s, changed %s, missing %s" %
                 (left or "none", changed or "none", missing or "none"),
                 verdict(not left and not changed and not missing)))
    final = [s for s in result["samples"] if s.keys is None]
    if final:
        rows.append(("at the final dump (after the end)", "VmRSS %d KiB, VmHWM %d KiB, %d "
                     "descriptors" % (final[0].rss_kib, final[0].hwm_kib, final[0].fds), ""))
    rows.append(("final dump", final_header, ""))
    return rows, end_ms


def print_table(rows):
    width = max(len(r[0]) for r in rows)
    for check, figure, result in rows:
        print("  %-*s  %-62s %s" % (width, check, figure, result))


def print_samples(samples, count):
    """A few of the samples, evenly spread, with the first and the last."""
    taken = [s for s in samples if s.where == "browser"]
    if not taken:
        return
    step = max(1, (len(taken) - 1) // max(1, count - 1))
    chosen = taken[::step]
    if chosen[-1] is not taken[-1]:
        chosen.append(taken[-1])
    print("  %8s %10s %10s %4s  %s" % ("keys", "VmRSS KiB", "VmHWM KiB", "fds", "temporary files"))
    for s in chosen:
        print("  %8d %10d %10d %4d  %s" % (s.keys, s.rss_kib, s.hwm_kib, s.fds,
                                          " ".join(s.temp_files)))


def soak_once(args, number):
    work = tempfile.mkdtemp(prefix="zarneview-soak.")
    try:
        pack, originals, hashes, snaps, script = prepare(work, args)
        result = run_session(args.binary, pack, script, work, snaps, originals, args.timeout_s)
        rows, end_ms = evaluate(result, args, pack, originals, hashes, snaps)
        print("run %d: %d keys in %.2f s (viewer CPU %.2f s, %.1f us a key), virtual time "
              "%.0f s" % (number, args.keys, result["elapsed_s"], result["cpu_s"],
                          1e6 * result["cpu_s"] / args.keys, end_ms / 1000))
        print_samples(result["samples"], 6)
        print_table(rows)
        ok = all(r[2] != "FAIL" for r in rows)
        return ok, result["elapsed_s"], result["cpu_s"]
    finally:
        if args.keep:
            print("  kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def valgrind_once(args):
    """A shorter session under memcheck; its leak and descriptor figures."""
    work = tempfile.mkdtemp(prefix="zarneview-soak-vg.")
    try:
        args_short = argparse.Namespace(**vars(args))
        args_short.keys = args.valgrind_keys
        pack, originals, _, snaps, script = prepare(work, args_short)
        log = os.path.join(work, "valgrind.log")
        dump = os.path.join(work, "dumps.txt")
        started = time.monotonic()
        code = subprocess.call(
            ["valgrind", "--tool=memcheck", "--leak-check=full", "--track-fds=yes",
             "--error-exitcode=99", "--log-file=" + log, args.binary, "--headless",
             "--keys", "@" + script, "--dump", dump], cwd=pack,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed_s = time.monotonic() - started
        with open(log) as f:
            text = f.read()
        with open(dump) as f:
            faults, _, _ = check_dumps(f.read(), snaps)

        def figure(pattern, default):
            match = re.search(pattern, text)
            return match.group(1).replace(",", "") if match else default

        no_leaks = "no leaks are possible" in text
        lost = figure(r"definitely lost: ([\d,]+) bytes", "0" if no_leaks else "?")
        indirect = figure(r"indirectly lost: ([\d,]+) bytes", "0" if no_leaks else "?")
        errors = figure(r"ERROR SUMMARY: ([\d,]+) errors", "?")
        fds = figure(r"FILE DESCRIPTORS: (\d+ open \(\d+ std\))", "?")
        # Descriptors the viewer opened itself come with the stack of their opening;
        # valgrind's log and the inherited ones say "<inherited from parent>".
        own = [fd for fd, first in re.findall(
            r"Open (?:file|AF_\w+ socket) descriptor (\d+):[^\n]*\n==\d+==\s+([^\n]*)", text)
            if not first.startswith("<inherited")]
        left = sorted(set(os.listdir(pack)) - originals)
        print("valgrind memcheck, %d keys in %.1f s:" % (args.valgrind_keys, elapsed_s))
        rows = [
            ("exit code, session", "%d, %s" % (code, "; ".join(faults) or "all keys typed"),
             verdict(code == 0 and not faults)),
            ("definitely lost", "%s bytes (indirectly %s)" % (lost, indirect),
             verdict(lost == "0" and indirect == "0")),
            ("memcheck errors", errors, verdict(errors == "0")),
            ("descriptors at exit", "%s, opened by the viewer: %s" % (fds, ", ".join(own) or
                                                                     "none"),
             verdict(fds != "?" and not own)),
            ("files after the end", "left %s" % (left or "none"), verdict(not left)),
        ]
        print_table(rows)
        return all(r[2] != "FAIL" for r in rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True, help="the built zarneview")
    parser.add_argument("--keys", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--snap-every", type=int, default=500, help="keys between samples")
    parser.add_argument("--start-keys", type=int, default=1000,
                        help="the first sample compared is the first after this many keys")
    parser.add_argument("--growth-kib", type=int, default=1024,
                        help="the memory growth allowed from the first to the last sample")
    parser.add_argument("--extra-files", type=int, default=40, help="generated *.ZAR files")
    parser.add_argument("--timeout-s", type=float, default=900,
                        help="a session still running after this long is killed")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--valgrind-keys", type=int, default=0,
                        help="also a session of this many keys under valgrind (0: none)")
    parser.add_argument("--demo-pack", default=os.path.join(here, "..", "demo", "pack"))
    parser.add_argument("--keep", action="store_true", help="keep the scratch directories")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    if not os.access(args.binary, os.X_OK):
        parser.error("no zarneview at %s (make build first)" % args.binary)
    if args.start_keys >= args.keys - 1:
        parser.error("--start-keys must lie before the end of the script")

    ok = True
    elapsed, cpu = [], []
    for number in range(1, args.runs + 1):
        run_ok, elapsed_s, cpu_s = soak_once(args, number)
        ok = ok and run_ok
        elapsed.append(elapsed_s)
        cpu.append(cpu_s)
    if args.runs > 1:
        print("median of %d runs: %.2f s wall, %.2f s viewer CPU" %
              (args.runs, statistics.median(elapsed), statistics.median(cpu)))
    if args.valgrind_keys:
        if shutil.which("valgrind"):
            ok = valgrind_once(args) and ok
        else:
            print("valgrind is not installed: the memcheck session is skipped")
    print("soak: %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
