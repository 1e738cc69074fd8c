#!/usr/bin/env python3
"""Writes the demo pack's art files (original pieces made for this project) into a folder.

The pieces are drawn here in code, in the ANSI art style of the 1990s: block letters with
shades and drop shadows, colour ramps, frames and small scenes on an 80 x 24 grid of code
page 437 cells, written out as SGR colours and CR LF lines (no row reaches column 80, so
the console never wraps). Two pieces are written by hand instead: a tall scroller of a few
hundred lines, and one drawn with cursor save, restore and forward moves.

Run: make_art.py OUTDIR
"""
import math
import os
import random
import sys

ESC = "\x1b"
WIDTH, HEIGHT = 79, 24  # the drawable part of the screen

# ANSI colour numbers: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white
BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8)
FULL, DARK, MEDIUM, LIGHT = "\u2588", "\u2593", "\u2592", "\u2591"
UPPER, LOWER = "\u2580", "\u2584"
SHADES = [LIGHT, MEDIUM, DARK, FULL]


def sgr(*params):
    return ESC + "[" + ";".join(str(p) for p in params) + "m"


class Canvas:
    """Cells of (character, foreground, bright, background)."""

    def __init__(self, height=HEIGHT):
        self.height = height
        self.cells = [[(" ", WHITE, False, BLACK) for _ in range(WIDTH)] for _ in range(height)]

    def put(self, x, y, ch, fg=WHITE, bright=False, bg=None):
        if 0 <= x < WIDTH and 0 <= y < self.height:
            if bg is None:
                bg = self.cells[y][x][3]
            self.cells[y][x] = (ch, fg, bright, bg)

    def text(self, x, y, s, fg=WHITE, bright=False, bg=None):
        for i, ch in enumerate(s):
            self.put(x + i, y, ch, fg, bright, bg)

    def centre_text(self, y, s, fg=WHITE, bright=False):
        self.text((WIDTH - len(s)) // 2, y, s, fg, bright)

    def fill(self, x0, y0, x1, y1, ch, fg=WHITE, bright=False, bg=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, ch, fg, bright, bg)

    def is_blank(self, x, y):
        ch, _, _, bg = self.cells[y][x]
        return ch == " " and bg == BLACK

    def ansi_lines(self):
        lines = []
        for row in self.cells:
            last = max((i for i, c in enumerate(row) if c[0] != " " or c[3] != BLACK), default=-1)
            line, state = "", None
            for ch, fg, bright, bg in row[: last + 1]:
                if ch == " " and bg == BLACK and state is not None and state[2] == BLACK:
                    line += " "  # a blank keeps whatever colour is in force
                    continue
                if (fg, bright, bg) != state:
                    params = [0] + ([1] if bright else []) + [30 + fg] + ([40 + bg] if bg else [])
                    line += sgr(*params)
                    state = (fg, bright, bg)
                line += ch
            if state is not None and state[2] != BLACK:
                line += sgr(0)
            lines.append(line)
        while lines and lines[-1] == "":
            lines.pop()
        return lines


# --- block letters -------------------------------------------------------------------

FONT = {
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#### ", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "F": ["#####", "#    ", "#### ", "#    ", "#    "],
    "G": [" ####", "#    ", "#  ##", "#   #", " ####"],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    "I": ["###", " # ", " # ", " # ", "###"],
    "K": ["#   #", "#  # ", "###  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#### ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "# # #", "## ##", "#   #"],
    "Z": ["#####", "   # ", "  #  ", " #   ", "#####"],
    " ": ["  ", "  ", "  ", "  ", "  "],
}


def glyph_rows(word, double=True):
    """The word's rows; with `double` every font column is two cells wide."""
    rows = [""] * 5
    for ch in word:
        for r in range(5):
            part = FONT[ch][r] + " "
            rows[r] += "".join(c * 2 for c in part) if double else part
    return [r.rstrip() for r in rows]


def logo(canvas, word, y, face, edge, double=True):
    """Block letters with a shaded face, a bright top edge and a dark grey drop shadow."""
    rows = glyph_rows(word, double)
    if max(len(r) for r in rows) > WIDTH - 2:
        rows = glyph_rows(word, False)
    x0 = (WIDTH - max(len(r) for r in rows)) // 2
    for r, row in enumerate(rows):  # the shadow first, one cell right and down
        for c, cell in enumerate(row):
            if cell == "#":
                canvas.put(x0 + c + 1, y + r + 1, LIGHT, BLACK, True)
    looks = [(FULL, edge, True), (FULL, face, True), (FULL, face, False), (DARK, face, False),
             (MEDIUM, face, False)]
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            if cell == "#":
                ch, fg, bright = looks[r]
                canvas.put(x0 + c, y + r, ch, fg, bright, BLACK)
    return x0


def ramp_bar(canvas, y, colours, x0=0, x1=WIDTH - 1):
    """A bar that runs light, medium, dark, full and back, through the colours."""
    shades = [LIGHT, MEDIUM, DARK, FULL, DARK, MEDIUM, LIGHT]
    span = x1 - x0 + 1
    for i in range(span):
        fg, bright = colours[(i * len(colours)) // span]
        canvas.put(x0 + i, y, shades[(i * len(shades)) // span], fg, bright)


def frame(canvas, y0, y1, colour, x0=0, x1=WIDTH - 1):
    canvas.put(x0, y0, "\u2554", colour, True)
    canvas.put(x1, y0, "\u2557", colour, True)
    canvas.put(x0, y1, "\u255a", colour)
    canvas.put(x1, y1, "\u255d", colour)
    for x in range(x0 + 1, x1):
        canvas.put(x, y0, "\u2550", colour, True)
        canvas.put(x, y1, "\u2550", colour)
    for y in range(y0 + 1, y1):
        canvas.put(x0, y, "\u2551", colour, y < (y0 + y1) // 2 + 1)
        canvas.put(x1, y, "\u2551", colour)


def caption(canvas, name, artist, line, colour):
    """The signature box on rows 21 to 23."""
    frame(canvas, 20, 22, colour)
    canvas.text(2, 21, name.lower(), colour, True)
    canvas.text(2 + len(name) + 1, 21, "\u00b7 " + line, WHITE)
    tag = "by " + artist + " \u2219 zarne demo"
    canvas.text(WIDTH - 2 - len(tag), 21, tag, BLACK, True)


# --- scenes, rows 9 to 19 ----------------------------------------------------------

def scene_stars(c, rnd, colour, y0=8, y1=19, count=60):
    for _ in range(count):
        x, y = rnd.randrange(WIDTH), rnd.randrange(y0, y1 + 1)
        if c.is_blank(x, y):
            c.put(x, y, rnd.choice(["\u00b7", "\u2219", ".", "*", "\u00b7"]),
                  rnd.choice([WHITE, colour, BLACK]), rnd.random() < 0.5)


def scene_skyline(c, rnd, face, edge):
    scene_stars(c, rnd, WHITE, 8, 13, 40)
    c.text(64, 9, LOWER + LOWER, YELLOW, True)  # the moon
    c.text(64, 10, UPPER + UPPER, YELLOW, False)
    x = 0
    while x < WIDTH:
        w, h = rnd.randint(4, 9), rnd.randint(3, 9)
        for y in range(19 - h + 1, 20):
            for i in range(w):
                ch = FULL if i < w - 1 else DARK
                c.put(x + i, y, ch, BLACK, True)
                if 0 < i < w - 1 and y < 19 and (y + i) % 2 == 0 and rnd.random() < 0.35:
                    c.put(x + i, y, "\u25a0", YELLOW, rnd.random() < 0.6, BLACK)
        c.put(x, 19 - h, LOWER, BLACK, True)
        x += w + rnd.randint(0, 1)
    c.fill(0, 19, WIDTH - 1, 19, UPPER, face)


def scene_waves(c, rnd, face, edge, long=False):
    for y in range(11, 20):
        depth = y - 11
        for x in range(WIDTH):
            v = math.sin((x + depth * 3) / (7.0 if long else 4.0)) + math.sin(x / 11.0 + depth)
            shade = SHADES[min(3, max(0, int((v + 2) * 1.0 + depth / 4)))]
            c.put(x, y, shade, face if depth < 4 else edge, depth < 2)
    for x in range(WIDTH):
        if math.sin(x / (7.0 if long else 4.0)) > 0.6:
            c.put(x, 10, LOWER, WHITE, True)


def scene_mountains(c, rnd, face, edge):
    scene_stars(c, rnd, WHITE, 8, 11, 25)
    peaks = [(8, 9), (24, 10), (41, 8), (57, 11), (72, 9)]
    for x in range(WIDTH):
        top = min(p[1] + abs(x - p[0]) // 2 for p in peaks)
        for y in range(max(top, 8), 20):
            d = y - top
            if d == 0:
                c.put(x, y, LOWER, WHITE, True)
            elif d < 2:
                c.put(x, y, FULL, WHITE, d == 1 and x % 3 != 0)
            else:
                c.put(x, y, SHADES[3 - min(3, (d - 2) // 2)], edge if d < 6 else face, False)


def scene_rings(c, rnd, face, edge):
    scene_stars(c, rnd, WHITE, 8, 19, 50)
    cx, cy = 39, 14
    for y in range(8, 20):
        for x in range(WIDTH):
            dx, dy = (x - cx) / 2.0, (y - cy)
            r = math.hypot(dx, dy)
            if r < 4.2:
                c.put(x, y, FULL if r < 3 else DARK, face, r < 2)
            ring = math.hypot((x - cx) / 5.0, (y - cy) * 1.6)
            if 3.4 < ring < 4.0 and not (r < 4.2 and y < cy):
                c.put(x, y, "\u2219" if abs(y - cy) > 1 else "\u2550", edge, True)


def scene_embers(c, rnd, face, edge, sparks=False):
    for x in range(WIDTH):
        h = 2 + int(2 * (1 + math.sin(x / 3.0 + rnd.random())))
        for y in range(20 - h, 20):
            c.put(x, y, SHADES[min(3, 19 - y + 1)], RED if y > 17 else YELLOW, y <= 17)
    for _ in range(90 if sparks else 55):
        x, y = rnd.randrange(WIDTH), rnd.randrange(8, 17)
        if c.is_blank(x, y):
            ch = rnd.choice(["*", "\u00b7", "\u2219", "+", "\u00b0"]) if sparks else rnd.choice(
                ["\u00b7", "\u2219", ".", "\u00b7"])
            c.put(x, y, ch, rnd.choice([YELLOW, RED, WHITE]), rnd.random() < 0.7)


def scene_frost(c, rnd, face, edge):
    for _ in range(26):
        x, y = rnd.randrange(2, WIDTH - 2), rnd.randrange(9, 18)
        c.put(x, y, "*", WHITE, True)
        for dx, dy, ch in [(-1, 0, "\u2500"), (1, 0, "\u2500"), (0, -1, "\u2502"), (0, 1, "\u2502")]:
            if c.is_blank(x + dx, y + dy):
                c.put(x + dx, y + dy, ch, CYAN, False)
    for x in range(WIDTH):
        h = 1 + (x * 7 % 5 == 0) + (x % 9 == 0)
        for y in range(20 - h, 20):
            c.put(x, y, DARK if y == 19 else LIGHT, WHITE, y == 19)


def scene_dusk(c, rnd, face, edge):
    bands = [(BLUE, False), (BLUE, True), (MAGENTA, False), (CYAN, False), (CYAN, True)]
    for y in range(8, 20):
        for x in range(WIDTH):
            t = (y - 8) / 12.0 + 0.08 * math.sin(x / 6.0)
            band = bands[min(len(bands) - 1, int(t * len(bands)))]
            c.put(x, y, SHADES[(x + y) % 2 + (2 if t > 0.5 else 0)], band[0], band[1])
    c.fill(30, 17, 48, 17, LOWER, YELLOW, True)
    c.fill(33, 16, 45, 16, LOWER, YELLOW, True)
    c.fill(0, 19, WIDTH - 1, 19, FULL, BLACK, False)


def scene_harbour(c, rnd, face, edge):
    scene_waves(c, rnd, BLUE, CYAN)
    c.fill(8, 4 + 6, 10, 12, FULL, WHITE, True)  # the lighthouse
    c.fill(8, 13, 10, 14, FULL, RED, False)
    c.put(9, 9, "*", YELLOW, True)
    for i in range(12):
        c.put(11 + i, 9 + i // 6, "\u2500" if i % 2 else "\u00b7", YELLOW, True)
    c.fill(50, 12, 62, 12, FULL, RED, False)  # a boat
    c.fill(51, 13, 61, 13, UPPER, RED, False)
    c.fill(56, 8, 56, 11, "\u2502", WHITE, True)
    c.fill(57, 9, 59, 11, "\u2590", WHITE, False)


def scene_vault(c, rnd, face, edge):
    cx, cy = 39, 14
    for y in range(8, 20):
        for x in range(20, 60):
            r = math.hypot((x - cx) / 2.0, y - cy)
            if r < 5.6:
                ring = r > 4.6
                c.put(x, y, FULL if ring else (MEDIUM if (x + y) % 2 else DARK),
                      edge if ring else face, ring)
    for dx in range(-8, 9):
        c.put(cx + dx, cy, "\u2550", WHITE, True)
    for dy in range(-4, 5):
        c.put(cx, cy + dy, "\u2551", WHITE, True)
    c.put(cx, cy, "\u256c", YELLOW, True)
    c.fill(18, 8, 19, 19, FULL, BLACK, True)
    c.fill(60, 8, 61, 19, FULL, BLACK, True)


def scene_moss(c, rnd, face, edge, dark=False):
    for x in range(WIDTH):
        h = 3 + int(3 * (1 + math.sin(x / 5.0) * math.sin(x / 13.0)))
        for y in range(20 - h, 20):
            ch = "\u2502" if y == 20 - h and x % 2 else SHADES[min(3, 19 - y)]
            c.put(x, y, ch, GREEN if y > 15 or dark else face, not dark and y < 18)
        if dark and x % 6 == 0:
            c.put(x, 19 - h, "\u2219", YELLOW, True)  # fireflies over the mire
    if dark:
        c.fill(0, 19, WIDTH - 1, 19, DARK, BLACK, True)


def scene_stones(c, rnd, face, edge):
    for y in (10, 13, 16):
        for x in range(4, WIDTH - 4, 3):
            if (x + y) % 2:
                c.put(x, y, "\u2500", BLACK, True)
    for (cx, w, y) in [(25, 7, 15), (39, 5, 13), (52, 6, 16)]:
        c.fill(cx - w, y, cx + w, y, FULL, WHITE, False)
        c.fill(cx - w + 2, y - 1, cx + w - 2, y - 1, LOWER, WHITE, True)
        c.fill(cx - w + 1, y + 1, cx + w - 1, y + 1, UPPER, BLACK, True)
    c.fill(0, 19, WIDTH - 1, 19, LIGHT, WHITE, False)


def scene_kite(c, rnd, face, edge):
    scene_stars(c, rnd, WHITE, 8, 19, 20)
    cx, cy = 52, 11
    for dy in range(-3, 4):
        w = 3 - abs(dy)
        for dx in range(-2 * w, 2 * w + 1):
            c.put(cx + dx, cy + dy, FULL if dx * dy >= 0 else DARK, face if dy < 0 else edge,
                  dy < 0)
    x, y = cx, cy + 4
    while y < 20:
        c.put(x, y, "\u2502" if y % 2 else "\u00ac", WHITE, True)
        x -= 3
        y += 1
        c.put(x + 1, y - 1, "~", RED, True)
    c.fill(0, 19, WIDTH - 1, 19, UPPER, GREEN)


def scene_bolt(c, rnd, face, edge):
    scene_stars(c, rnd, BLUE, 8, 19, 30)
    x = 36
    for y in range(8, 20):
        for dx in range(-2, 3):
            c.put(x + dx, y, FULL if abs(dx) < 2 else MEDIUM, YELLOW, abs(dx) < 1)
        x += 2 if (y // 3) % 2 == 0 else -3
    c.fill(0, 19, WIDTH - 1, 19, DARK, BLUE)


def scene_house(c, rnd, face, edge):
    for y, colours in [(9, [(BLUE, False), (BLUE, True), (CYAN, True), (WHITE, True)]),
                       (19, [(WHITE, True), (CYAN, True), (BLUE, True), (BLUE, False)])]:
        ramp_bar(c, y, colours)
    c.centre_text(11, "\u00b7\u2219 welcome to the zarne demo pack \u2219\u00b7", CYAN, True)
    c.centre_text(13, "seventeen pieces of the house and six guests", WHITE)
    c.centre_text(14, "up and down choose a piece, enter shows it", BLACK, True)
    c.centre_text(15, "f1 sets the speed, f2 switches the groups", BLACK, True)
    c.centre_text(17, "drawn in blocks and shades, the way it was done", BLUE, True)


PIECES = [  # name, face, edge, scene, artist, caption
    ("ZARNE", BLUE, CYAN, scene_house, "Kestrel", "the house logo"),
    ("NIGHT", RED, YELLOW, scene_skyline, "Pale Orbit", "city lights after dark"),
    ("MOSS", GREEN, GREEN, scene_moss, "Ninefold", "soft green hills"),
    ("ORBIT", MAGENTA, MAGENTA, scene_rings, "Kestrel", "a ringed planet"),
    ("TIDE", CYAN, BLUE, scene_waves, "Pale Orbit", "the tide comes in"),
    ("EMBER", YELLOW, RED, scene_embers, "Ninefold", "a fire burning low"),
    ("FROST", WHITE, CYAN, scene_frost, "Kestrel", "a cold morning"),
    ("DUSK", BLUE, CYAN, scene_dusk, "Pale Orbit", "the sun goes down"),
    ("HAVEN", CYAN, BLUE, scene_harbour, "Ninefold", "a light over the harbour"),
    ("RIDGE", WHITE, BLUE, scene_mountains, "Kestrel", "snow on the ridge"),
    ("VAULT", YELLOW, WHITE, scene_vault, "Pale Orbit", "a door that stays shut"),
    ("SPARK", YELLOW, RED, lambda c, r, f, e: scene_embers(c, r, f, e, True), "Ninefold",
     "sparks fly"),
    ("MIRE", GREEN, BLACK, lambda c, r, f, e: scene_moss(c, r, f, e, True), "Kestrel",
     "lights over the mire"),
    ("ZEN", WHITE, BLACK, scene_stones, "Pale Orbit", "three stones, raked sand"),
    ("KITE", RED, MAGENTA, scene_kite, "Ninefold", "a kite on the wind"),
    ("BOLT", YELLOW, BLUE, scene_bolt, "Kestrel", "out of a clear sky"),
    ("WAVE", BLUE, CYAN, lambda c, r, f, e: scene_waves(c, r, f, e, True), "Pale Orbit",
     "long swell"),
]


def zar_piece(index):
    name, face, edge, scene, artist, line = PIECES[index]
    c = Canvas()
    rnd = random.Random(index * 31 + 7)
    ramp_bar(c, 0, [(BLACK, True), (edge, False), (face, True), (edge, False), (BLACK, True)])
    logo(c, name, 2, face, edge)
    scene(c, rnd, face, edge)
    caption(c, name + ".zar", artist, line, face if face != BLACK else WHITE)
    return c.ansi_lines()


def group_piece(word, face, edge, title, note):
    c = Canvas(16)
    rnd = random.Random(len(word))
    logo(c, word, 2, face, edge)
    ramp_bar(c, 9, [(edge, False), (face, True), (WHITE, True), (face, True), (edge, False)])
    scene_stars(c, rnd, face, 10, 11, 18)
    frame(c, 12, 15, face, 6, WIDTH - 7)
    c.centre_text(13, title, WHITE, True)
    c.centre_text(14, note, face)
    return c.ansi_lines()


def tall_scroller():
    """A few hundred lines: a river winding down between banks, with markers every 50
    lines, so that the speeds and the pause can be seen."""
    c = Canvas(8)
    logo(c, "DEEP", 1, CYAN, BLUE)
    lines = c.ansi_lines()
    rnd = random.Random(3)
    total = 300
    for i in range(total):
        centre = 39 + int(18 * math.sin(i / 17.0) + 6 * math.sin(i / 5.0))
        half = 6 + int(3 * math.sin(i / 11.0))
        row = Canvas(1)
        for x in range(WIDTH):
            d = abs(x - centre)
            if d < half:
                row.put(x, 0, SHADES[1 + (x + i) % 3 // 2], BLUE if d > 2 else CYAN, d <= 2)
            elif d < half + 2:
                row.put(x, 0, DARK, YELLOW, False)
            elif rnd.random() < 0.18:
                row.put(x, 0, rnd.choice([LIGHT, "\u00b7", "\u03a6"]), GREEN, rnd.random() < 0.5)
        if (i + 1) % 50 == 0:
            row.text(2, 0, f" {i + 1:3d} ", WHITE, True, BLACK)
        lines += row.ansi_lines() or [""]
    c = Canvas(7)
    logo(c, "END", 1, RED, YELLOW)
    return lines + c.ansi_lines()


def cursor_piece():
    """Drawn with the console's cursor moves only: each bar starts from a saved position
    (ESC[s), comes back to it (ESC[u) and steps down (ESC[nB) and across (ESC[nC)."""
    parts = [sgr(0), ESC + "[2J"]
    parts.append(ESC + "[2;1H" + ESC + "[20C" + sgr(0, 1, 36) + "cursor moves: save, restore, forward")
    parts.append(ESC + "[3;1H" + ESC + "[20C" + sgr(0, 36) + "\u2500" * 36)
    heights = [9, 13, 6, 15, 11, 8, 14, 5, 12, 10, 7, 13]
    colours = [RED, YELLOW, GREEN, CYAN, BLUE, MAGENTA] * 2
    for col, (height, colour) in enumerate(zip(heights, colours)):
        # the top of the bar: row 21 - height, column 6 + 6 * col, saved
        parts.append(ESC + f"[{21 - height};1H" + ESC + f"[{5 + 6 * col}C" + ESC + "[s")
        for row in range(height):
            parts.append(ESC + "[u" + (ESC + f"[{row}B" if row else ""))
            shade = FULL if row > 1 else (LOWER if row == 0 else DARK)
            parts.append(sgr(0, 1, 30 + colour) if row < height // 2 else sgr(0, 30 + colour))
            parts.append(shade * 4 + sgr(0, 1, 30) + MEDIUM)
    parts.append(ESC + "[21;1H" + ESC + "[4C" + sgr(0, 1, 30) + "\u2580" * 72)
    parts.append(ESC + "[23;1H" + ESC + "[25C" + sgr(0, 36) + "twelve bars, no line drawn twice")
    return ["".join(parts) + sgr(0)]


def write(outdir, name, lines):
    data = (sgr(0) + ESC + "[2J" + "\r\n".join(lines) + sgr(0) + "\r\n").encode("cp437")
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(data + b"\x1a")


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    for i, piece in enumerate(PIECES):
        write(outdir, piece[0] + ".ZAR", zar_piece(i))
    write(outdir, "ACIDRAIN.ACD", group_piece("ACID", GREEN, CYAN, "acid rain",
                                              "a guest of the acid group"))
    write(outdir, "BARS.ACD", cursor_piece())
    write(outdir, "glacier.ice", group_piece("ICE", CYAN, BLUE, "glacier",
                                             "a guest of the ice group, lower-case name"))
    write(outdir, "NEMO.NEM", group_piece("NEMO", MAGENTA, RED, "nemo",
                                          "a guest of the nemesis group"))
    write(outdir, "TRIBAL.TRI", group_piece("TRIBE", YELLOW, RED, "tribal",
                                            "a guest of the tribe group"))
    write(outdir, "DEEP.ANS", tall_scroller())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "pack")
