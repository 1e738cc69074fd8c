#!/usr/bin/env python3
"""PNG bytes per pixel of `zarneview --show FILE --png OUT --whole` against Debian's
ansilove (`ansilove -b 9`, the same 9-pixel cells) on every art file of the demo pack and
of the shared art corpus. Each file's two pictures are made one after the other; the
figure is the ratio of bytes per pixel (the two may cut a piece at different rows), per
file and over the corpus (all bytes over all pixels). With ZARNE_BENCH_BASELINE set to
another zarneview, that build's pictures are made too, both the screen (`--png`) and the
whole piece, decoded and compared pixel for pixel with this build's, and their bytes
reported beside. Prints "png_size/<set>/<file> OURS ANSILOVE [BASE SAME]" lines, then
"png_size/<set>/aggregate ..." lines. Usage: png_size.py ZARNEVIEW DEMO_PACK [CORPUS]"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ART = (".ANS", ".ASC", ".DIZ", ".ACD", ".ZAR", ".NEM", ".TRI", ".ICE")


def chunks(data):
    at = 8
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def rgb_pixels(path):
    """The picture's size and its pixels as RGB bytes (palette or RGB PNGs, no filters
    but None, as both builds write them)."""
    data = open(path, "rb").read()
    header = dict(chunks(data))
    width, height, bits, colour_type = struct.unpack(">IIBB", header[b"IHDR"][:10])
    raw = zlib.decompress(b"".join(c for t, c in chunks(data) if t == b"IDAT"))
    stride = len(raw) // height
    palette = header.get(b"PLTE", b"")
    out = bytearray()
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            sys.exit("png_size.py: %s has a row filter; compare by another decoder" % path)
        if colour_type == 2:
            out += row[1:1 + 3 * width]
            continue
        for x in range(width):
            bit = x * bits
            index = (row[1 + bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
            out += palette[3 * index:3 * index + 3]
    return width, height, bytes(out)


def size(path):
    width, height = struct.unpack(">II", open(path, "rb").read()[16:24])
    return os.path.getsize(path), width * height


def zarneview(binary, art, png, scratch, whole=True):
    args = [binary, "--headless", "--show", art, "--png", png] + (["--whole"] if whole else [])
    subprocess.run(args, cwd=scratch, check=True, capture_output=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    sets = [("demo", sys.argv[2])]
    if len(sys.argv) > 3 and os.path.isdir(sys.argv[3]):
        sets.append(("corpus", sys.argv[3]))
    baseline = os.environ.get("ZARNE_BENCH_BASELINE")
    if not shutil.which("ansilove"):
        sys.exit("png_size.py: no ansilove on the PATH (apt-get install ansilove)")
    differing = 0
    with tempfile.TemporaryDirectory(prefix="zarne-png-size-") as scratch:
        ours_png, theirs_png = os.path.join(scratch, "ours.png"), os.path.join(scratch, "al.png")
        base_png = os.path.join(scratch, "base.png")
        for set_name, directory in ((s, os.path.abspath(d)) for s, d in sets):
            totals = [0, 0, 0, 0, 0, 0]  # ours bytes, pixels; ansilove bytes, pixels; base
            for name in sorted(os.listdir(directory)):
                art = os.path.join(directory, name)
                if os.path.splitext(name)[1].upper() not in ART or not os.path.isfile(art):
                    continue
                zarneview(binary, art, ours_png, scratch)
                subprocess.run(["ansilove", "-q", "-b", "9", "-o", theirs_png, art],
                               check=True, capture_output=True)
                ours, theirs = size(ours_png), size(theirs_png)
                line = "png_size/%s/%s %.5f %.5f" % (set_name, name, ours[0] / ours[1],
                                                     theirs[0] / theirs[1])
                totals[0:4] = [totals[0] + ours[0], totals[1] + ours[1],
                               totals[2] + theirs[0], totals[3] + theirs[1]]
                if baseline:
                    same = True
                    zarneview(baseline, art, base_png, scratch)
                    base = size(base_png)
                    totals[4:6] = [totals[4] + base[0], totals[5] + base[1]]
                    same = rgb_pixels(base_png) == rgb_pixels(ours_png)
                    zarneview(binary, art, ours_png, scratch, whole=False)
                    zarneview(baseline, art, base_png, scratch, whole=False)
                    same = same and rgb_pixels(base_png) == rgb_pixels(ours_png)
                    differing += not same
                    line += " %.5f %s" % (base[0] / base[1], "same" if same else "DIFFERENT")
                print(line, flush=True)
            if totals[1] and totals[3]:
                line = "png_size/%s/aggregate %.5f %.5f" % (set_name, totals[0] / totals[1],
                                                            totals[2] / totals[3])
                if baseline and totals[5]:
                    line += " %.5f" % (totals[4] / totals[5])
                print(line, flush=True)
    if differing:
        sys.exit("png_size.py: %d files' pictures differ from the baseline's" % differing)


main()
