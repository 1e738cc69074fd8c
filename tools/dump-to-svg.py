#!/usr/bin/env python3
"""dump-to-svg.py DUMPFILE [BLOCK] > OUT.svg: draws one block of a headless dump (the last
one unless BLOCK, counted from 1, is given) as an SVG picture of the 80x25 screen in the
standard VGA colours. Blink is shown as steady; cells are 9x16 as on a VGA."""
import sys
from xml.sax.saxutils import escape

# Attribute colours 0..15 in the standard text-mode palette (BIOS order).
VGA = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
       "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
CELL_W, CELL_H = 9, 16


def blocks(text):
    lines = text.split("\n")
    for start in range(0, len(lines) - 51, 52):
        if lines[start].startswith("=== "):
            yield lines[start + 1:start + 26], lines[start + 27:start + 52]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: dump-to-svg.py DUMPFILE [BLOCK]")
    found = list(blocks(open(sys.argv[1], encoding="utf-8").read()))
    if not found:
        sys.exit("no dump block in " + sys.argv[1])
    rows, attributes = found[int(sys.argv[2]) - 1] if len(sys.argv) == 3 else found[-1]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'font-family="DejaVu Sans Mono, monospace" font-size="14">' % (80 * CELL_W, 25 * CELL_H)]
    for y in range(25):
        for x in range(80):
            attribute = int(attributes[y][2 * x:2 * x + 2], 16)
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (
                x * CELL_W, y * CELL_H, CELL_W, CELL_H, VGA[(attribute >> 4) & 7]))
        for x, char in enumerate(rows[y]):
            if char == " ":
                continue
            attribute = int(attributes[y][2 * x:2 * x + 2], 16)
            fg = VGA[attribute & 15]
            if char == "\u2588":  # a full block is drawn as its cell, without font gaps
                out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (
                    x * CELL_W, y * CELL_H, CELL_W, CELL_H, fg))
                continue
            out.append('<text x="%d" y="%d" fill="%s" textLength="%d">%s</text>' % (
                x * CELL_W, y * CELL_H + 12, fg, CELL_W, escape(char)))
    out.append("</svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
