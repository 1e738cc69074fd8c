#!/usr/bin/env python3
"""Writes the pieces drawn in a look of their own (README.md says what each holds)."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def sauce(data_type, file_type, t_info1, flags):
    record = b"SAUCE00" + b" " * 35 + b" " * 20 + b" " * 20 + b"19960501"
    record += b"\0" * 4 + bytes([data_type, file_type]) + struct.pack("<4H", t_info1, 0, 0, 0)
    record += b"\0" + bytes([flags]) + b"\0" * 22
    return b"\x1a" + record


def font_xbin():
    width, height, font_height = 80, 3, 8
    header = b"XBIN\x1a" + struct.pack("<HH", width, height)
    header += bytes([font_height, 0x01 | 0x02 | 0x08])  # palette, font, bright backgrounds
    palette = b"".join(bytes([4 * i, 63 - 4 * i, (17 * i) % 64]) for i in range(16))
    # Each glyph's rows unlike the others', so that a glyph of the wrong font shows.
    font = bytes((c * 37 + r * 11 + 5) & 0xFF for c in range(256) for r in range(font_height))
    cells = b"".join(bytes([(3 * i) % 256, (7 * i) % 256]) for i in range(width * height))
    return header + palette + font + cells


def eight_pixel_ansi():
    rows = []
    for row in range(6):
        cells = b""
        for column in range(40):
            colour = (row * 40 + column) % 128
            cells += b"\x1b[0;%s%d;%d%sm" % (b"1;" if colour & 8 else b"", 30 + (colour & 7),
                                             40 + ((colour >> 4) & 7),
                                             b";5" if column % 5 == 0 else b"")
            cells += bytes([0xC4 if column % 3 == 0 else 0xB1 if column % 3 == 1 else 65 + row])
        rows.append(cells + b"\x1b[0m\r\n")
    return b"".join(rows) + sauce(1, 1, 80, 0x01 | 0x02)  # iCE colours, 8-pixel letters


(HERE / "FONT8.XB").write_bytes(font_xbin())
(HERE / "EIGHT.ANS").write_bytes(eight_pixel_ansi())
