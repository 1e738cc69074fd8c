#!/usr/bin/env python3
"""A stand-in graphics terminal for measuring the picture displays: runs a command on a
pseudo-terminal of COLUMNSxROWS cells of CELL_W x CELL_H pixels, answers the graphics
probe as a terminal with sixel and kitty graphics that takes images up to 2000x2000, and
reads and drops whatever the command draws. The command's process id goes to PID_FILE.

Usage: pixel_terminal.py PID_FILE COLUMNS ROWS CELL_W CELL_H COMMAND...
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios

KITTY_QUERY_ID = 0x7A51


def main():
    pid_file, columns, rows, cell_w, cell_h = sys.argv[1], *map(int, sys.argv[2:6])
    command = sys.argv[6:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * cell_w, rows * cell_h))
    with open(pid_file, "w") as out:
        out.write(f"{pid}\n")
    answer = (f"\x1b_Gi={KITTY_QUERY_ID};OK\x1b\\\x1b[6;{cell_h};{cell_w}t"
              f"\x1b[?2;0;2000;2000S\x1b[?62;4;22c").encode()
    seen = b""
    answered = False
    while True:
        try:
            ready, _, _ = select.select([master], [], [], 1.0)
            if not ready:
                continue
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        if not answered:
            seen = (seen + data)[-64:]
            if b"\x1b[c" in seen:
                os.write(master, answer)
                answered = True
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
