#!/usr/bin/env python3
"""Writes the thumbnailer test's files into DIR: good/ holds small well-formed pieces of
each art type, hostile/ files cut short, with huge declared sizes, and with escape
sequences in their SAUCE records."""
import os
import struct
import sys


def sauce(width=80, rows=25, title=b"piece", author=b"artist", data_type=1, file_type=1):
    def field(value, size):
        return value[:size].ljust(size, b" ")
    return (b"\x1aSAUCE00" + field(title, 35) + field(author, 20) + field(b"group", 20)
            + b"20270103" + struct.pack("<IBBHHHHBB", 0, data_type, file_type, width, rows, 0, 0, 0, 0)
            + b"\0" * 22)


def xbin(width, height, flags=0, data=None):
    header = b"XBIN\x1a" + struct.pack("<HHBB", width, height, 16, flags)
    return header + (data if data is not None else b"\xdb\x1e" * width * height)


def icedraw(x2, y2, data):
    return b"\x041.4" + struct.pack("<HHHH", 0, 0, x2, y2) + data


ANSI = b"\x1b[0;1;33;44m" + b"".join(b"row %02d \xdb\xb2\xb1\xb0\r\n" % i for i in range(40)) + b"\x1b[0m"
GOOD = {
    "piece.ans": ANSI,
    "sauced.ans": ANSI + sauce(),
    "GROUP.ICE": b"\x1b[5;41m" + b"\xdc" * 160 + b"\r\n",
    "talk.avt": b"\x16\x01\x1e" + b"avatar\r\n" * 30,
    "small.xb": xbin(80, 30),
    "small.idf": icedraw(79, 29, b"\x20\x1f" * 80 * 30) + b"\0" * 4096 + b"\0" * 48,
    "small.tnd": b"\x18TUNDRA24" + b"tundra\r\n" * 30,
}
HOSTILE = {
    "empty.ans": b"",
    "cut-escape.ans": b"\x1b[" + b"9" * 200000,
    "far-cursor.ans": b"\x1b[65535;65535H\x1b[99999999B\x1b[99999999Cend",
    "huge-sauce.ans": ANSI + sauce(width=65535, rows=65535),
    "escapes-in-sauce.ans": ANSI + sauce(title=b"\x1b]0;title\x07\x1b[2J\x1b[6n", author=b"\x1bP+q\x1b\\\x9b6n"),
    "cut.xb": xbin(80, 25)[:40],
    "cut-header.xb": b"XBIN\x1a\x50",
    "huge.xb": xbin(65535, 65535, data=b""),
    "huge-compressed.xb": xbin(65535, 65535, flags=4, data=b"\xff" * 64),
    "cut.idf": icedraw(79, 24, b"\x20\x1f" * 10),
    "huge.idf": icedraw(65535, 65535, b""),
    "cut.tnd": b"\x18TUNDRA2",
    "huge-colour.tnd": b"\x18TUNDRA24\x01\x7f\xff\x7f\xff" + b"\x02\0\0\0\0\0\0\0" * 1000,
    "signed-nothing": b"\x18TUNDRA24",
}

top = sys.argv[1]
for folder, files in (("good", GOOD), ("hostile", HOSTILE)):
    os.makedirs(os.path.join(top, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(top, folder, name), "wb") as out:
            out.write(data)
