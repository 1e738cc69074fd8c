#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (fuzz/corpus/<target>/): small inputs in each
target's input layout, from the cases the tests use. Run it when a layout changes; the
files are checked in as made (the tables come from a fixed seed, so a run gives the same
files)."""

import io
import pathlib
import random
import struct
import sys
import tarfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
MARKER = bytes([0x04, 0xC7, 0xB6, 0xB6, 0xC7])
ESC = b"\x1b"


def write(target, name, data, limit=4096):
    assert len(data) < limit, (target, name, len(data))
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def word(n):
    return struct.pack("<H", n)


def console_driver():
    cases = {
        "text": (b"", b"Hello, world\r\nsecond line\r\n"),
        "colours": (b"\x03\x05", ESC + b"[1;31mRed" + ESC + b"[0;36mCyan" + ESC + b"[37m" + ESC + b"[0m"),
        "save-restore": (b"\x01", ESC + b"[s" + ESC + b"[10;20HX" + ESC + b"[u" + ESC + b"[uY"),
        "moves": (b"\x02\x00", ESC + b"[5;70H" + ESC + b"[12D" + ESC + b"[1D" + ESC + b"[1B\x08Z" + ESC + b"[99C" + ESC + b"[99B"),
        "erase": (b"\x01\x02", b"abc" + ESC + b"[44m" + ESC + b"[2J" + b"def" + ESC + b"[K" + ESC + b"[1K"),
        "wrap-scroll": (b"\x01\x50", b"x" * 90 + b"\n" * 30 + b"\tT\tA\tB" + b"y" * 79),
        "broken": (b"\x02\x07\x01", ESC + b"[12;\r" + ESC + b"[?7h" + ESC + b"[=5l" + ESC + b"x" + ESC + b"[1;\x1b[2m"),
        "parameters": (b"", ESC + b"[99999;" + b";".join(str(i).encode() for i in range(1, 20)) + b"m" + ESC + b"[;;H"),
        "rendition": (b"\x01\x04", ESC + b"[5;7;8;1;42mAB" + ESC + b"[39;49;4mCD" + ESC + b"[0;1;30m"),
        "blocks": (b"\x01\x10", bytes([0xDB, 0xB0, 0xB1, 0xB2, 0xDC, 0xDF, 0xC4, 0xCD]) * 30 + b"\x1a\x00\x7f\xff\x07"),
        "leaders": (b"\x01\x03", ESC + b"[>1;2c" + ESC + b"[6n" + ESC + b"[1 q" + ESC + b"[2:3m" + b"ok"),
    }
    for name, (splits, body) in cases.items():
        write("console_driver", name, bytes([len(splits)]) + splits + body)


def shuffled_table(rng):
    table = list(range(256))
    rng.shuffle(table)
    return bytes(table)


def sealed(table, plain):
    return MARKER + table + bytes(table[b] for b in plain)


def crypt_table(rng):
    table = shuffled_table(rng)
    text = b"Fresh art in the pack.\r\nAnother line\r\n"
    every = bytes(range(256))
    cases = {
        "sealed-text": (0x00, sealed(table, text)),
        "sealed-every-byte": (0x00, sealed(table, every)),
        "sealed-empty": (0x00, sealed(table, b"")),
        "marker-given": (0x01, table + text),
        "blocks": (0x21, table + bytes(rng.randrange(256) for _ in range(2048))),
        "edge": (0xF1, table + bytes(range(256)) * 1),  # 256 * 16 data bytes: a whole block
        "short": (0x00, MARKER[:3]),
        "plain": (0x00, b"PLAIN TEXT, not sealed\r\n"),
        "marker-only": (0x01, b""),
        "short-table": (0x01, table[:100]),
        "table-only": (0x01, table),
        "repeated-values": (0x01, bytes([7] * 128 + list(range(128))) + b"\x07\x00\x80\xff"),
        "first-byte-off": (0x00, b"\x05" + MARKER[1:] + table + text),
    }
    for name, (flags, body) in cases.items():
        write("crypt_table", name, bytes([flags]) + word(rng.randrange(65536)) + body)
    # The file object's operations: (op, word) pairs; op bit 7 picks the second object,
    # bits 3-4 the mode, bits 0-2 the operation.
    OPEN, CLOSE, READ, WRITE, TABLE, TRANSLATE, SYNC, FILL = range(8)
    second = 0x80
    operations = {
        "ops-decrypt": ([(OPEN, 0), (TABLE | 1 << 3, 0), (OPEN | second | 1 << 3, 2),
                         (READ, 0), (TRANSLATE, 300), (WRITE | second, 300), (READ, 0),
                         (TRANSLATE, 4096), (WRITE | second, 4096), (CLOSE, 0),
                         (CLOSE | second, 0)], sealed(table, text * 20)),
        "ops-encrypt": ([(OPEN | 1 << 3, 1), (TABLE, 0), (FILL, 0x4142), (WRITE, 5000),
                         (SYNC, 0), (CLOSE, 0), (OPEN | second, 1), (TABLE | second | 1 << 3, 0),
                         (READ | second, 0), (TRANSLATE | second, 0x8000)], b""),
        "ops-misuse": ([(READ, 0), (OPEN | 2 << 3, 0), (CLOSE, 0), (OPEN, 0), (WRITE, 10),
                        (TRANSLATE, 0xFFFF), (TABLE | 3 << 3, 0)], text),
    }
    for name, (ops, body) in operations.items():
        packed = b"".join(bytes([op]) + word(w) for op, w in ops)
        write("crypt_table", name, bytes([0x02]) + word(rng.randrange(65536)) + bytes([len(ops)])
              + packed + body)


def stored(text, capacity):
    text = text[:capacity]
    return bytes([len(text)]) + text + b"\0" * (capacity - len(text))


def record(key, artist, description):
    return stored(key, 12) + stored(artist, 70) + stored(description, 46)


def info_database():
    kestrel = ESC + b"[0;34mKe" + ESC + b"[1mst" + ESC + b"[37mr" + ESC + b"[0me" + ESC + b"[1;30ml" + ESC + b"[0m"
    orbit = record(b"ORBIT   .ZAR", kestrel, b"the moon over the bay")
    moss = record(b"MOSS    .ZAR", b"Pale Orbit", b"green on green")
    tide = record(b"TIDE    .ZAR", b"Ninefold", b"x" * 46)
    long_length = bytes([200]) + orbit[1:]
    # flags, line, key choice, own key (key choice % 14 bytes), records
    cases = {
        "match": (0x02, 2, 0, b"", orbit + moss + tide),
        "last-match-wins": (0x02, 1, 0, b"", orbit + moss + record(b"ORBIT   .ZAR", b"Other", b"second")),
        "no-match": (0x00, 1, 12, b"NONE    .ZAR", orbit + moss),
        "case-differs": (0x00, 1, 12, b"orbit   .zar", orbit),
        "spaces-differ": (0x00, 1, 11, b"ORBIT  .ZAR", orbit),
        "empty-key": (0x00, 0, 0, b"", record(b"", b"nobody", b"empty key") + orbit),
        "short-piece": (0x02, 3, 15, b"x", orbit + moss + tide[:70]),
        "long-lengths": (0x02, 5, 0, b"", long_length + bytes([12]) + b"ORBIT   .ZAR" + bytes([255]) + b"A" * 70 + bytes([255]) + b"D" * 46),
        "empty": (0x00, 1, 12, b"ORBIT   .ZAR", b""),
        "missing": (0x01, 1, 0, b"", orbit),
        "many-reads": (0x0E, 4, 28, b"", orbit + moss + tide),
        "colour-codes": (0x02, 1, 0, b"", record(b"ART     .ANS", ESC + b"[1;35mP" + ESC + b"[s" + ESC + b"[2J" + ESC + b"[u\r\n", ESC + b"[0m\x08\x08\t\x1a")),
    }
    for name, (flags, line, choice, key, body) in cases.items():
        assert len(key) == choice % 14
        write("info_database", name, bytes([flags, line, choice]) + key + body)


def text_file():
    # flags (bit 0 write, bits 1-3 padding), script length, script, bytes
    READ_ALL = bytes([4 | (31 << 3), 6, 0, 1, 2, 5, 6])
    cases = {
        "lines": (0x00, READ_ALL, b"first line\r\nsecond\r\n\r\nlast"),
        "lone-lf": (0x00, bytes([2, 2, 1, 6, 0]), b"a\nb\r\nc\n\r"),
        "end-of-text": (0x00, bytes([4 | (5 << 3), 0, 1, 2, 2, 6, 0]), b"before\x1a after\r\n"),
        "cr-at-end": (0x00, bytes([6, 1, 0, 2]), b"line\r"),
        "edge-crlf": (0x06, bytes([6, 2, 2, 1]), b"\r\nnext\r\n"),  # CR at 4095, LF at 4096
        "edge-cr": (0x08, bytes([5, 6, 2, 2]), b"\r\nmore"),       # CR at 4096
        "edge-lf": (0x04, bytes([6, 0, 1, 2, 3]), b"\r\r\n\n"),
        "long-line": (0x00, bytes([5 | (3 << 3), 4 | (31 << 3), 6]), b"y" * 600 + b"\r\nz"),
        "empty": (0x00, bytes([0, 1, 2, 6, 4]), b""),
        "write-lines": (0x01, bytes([1, 3, 0x80 | 50, 4]), b"hello world, written in pieces\r\n" * 10),
        "write-edge": (0x01, bytes([0x80 | 43, 1, 0x80 | 127]), b"w" * 3000),
        "write-empty": (0x01, bytes([0, 1]), b""),
    }
    for name, (flags, script, body) in cases.items():
        write("text_file", name, bytes([flags, len(script)]) + script + body)


def key_decoder():
    # piece count - 1, (length, gap) pairs, bytes
    whole = bytes([0, 15, 0])
    cases = {
        "arrows": (whole, ESC + b"[A" + ESC + b"[B" + ESC + b"[C" + ESC + b"[D"),
        "ss3": (bytes([1, 1, 10, 2, 200]), ESC + b"OP" + ESC + b"OQ" + ESC + b"OA" + ESC + b"OM"),
        "function-keys": (bytes([0, 3, 50]), ESC + b"[11~" + ESC + b"[12~" + ESC + b"[[A" + ESC + b"[[B"),
        "modifiers": (whole, ESC + b"[1;5A" + ESC + b"[1;2P" + ESC + b"O5Q"),
        "lone-esc": (bytes([1, 1, 255, 1, 255]), ESC + b"a" + ESC + ESC + b"x"),
        "alt-letters": (whole, ESC + b"d" + ESC + b"D" + ESC + b"1" + ESC + b"\x03"),
        "utf8": (bytes([0, 1, 5]), "é░█☺".encode() + ESC + "ü".encode()),
        "controls": (whole, b"\x03\x1a\x7f\x08\r\t \x00~"),
        "mouse": (bytes([0, 4, 100]), ESC + b"[<0;10;20M" + ESC + b"[M !!" + ESC + b"[?1;2c"),
        "overflow": (whole, ESC + b"[" + b"1;" * 40 + b"A" + ESC + b"[A"),
        "broken": (bytes([2, 2, 30, 3, 240, 1, 0]), ESC + b"[1\r" + ESC + b"O\x80" + b"\xc3" + ESC + b"[[\x05"),
        "late-replies": (bytes([1, 9, 0, 40, 0]),
                         ESC + b"_Gi=31313;OK" + ESC + b"\\" + ESC + b"[6;20;10t"
                         + ESC + b"_G" + ESC + ESC + b"\\x"),
    }
    for name, (pieces, body) in cases.items():
        write("key_decoder", name, pieces + body)


def graphics_probe():
    # piece count - 1, piece lengths, the terminal's replies
    whole = bytes([0, 63])
    ok = ESC + b"_Gi=31313;OK" + ESC + b"\\"
    cases = {
        "kitty": (whole, ok + ESC + b"[?62;22c"),
        "vt340": (bytes([1, 3, 7]), ESC + b"[?63;1;2;4;6;9;15;22c"),
        "refused": (whole, ESC + b"_Gi=31313;ENOTSUP:none" + ESC + b"\\" + ESC + b"[?64;4c"),
        "keys-between": (bytes([2, 1, 2, 5]), b"q" + ESC + b"[A" + ok[:6] + b"x" + ok[6:] + ESC + b"[?1;2c"),
        "broken": (bytes([0, 2]), ESC + b"[?;;4" + ESC + b"_G;" + ESC + b"[?4c" + ESC),
        "silent": (whole, b""),
        "sizes": (bytes([1, 11, 40]), ESC + b"[6;20;10t" + ESC + b"[4;500;800t" + ESC + b"[?2;0;1000;1000S"
                  + ESC + b"[?2;3;0S" + ESC + b"[6;x;1t" + ESC + b"[?62;4c"),
    }
    for name, (pieces, body) in cases.items():
        write("graphics_probe", name, pieces + body)


KEXTENSIONS = ["ZAR", "ACD", "ICE", "IMA", "NEM", "MAX", "BAD", "TRI", "EVI", "ANS"]
NAME_CHARACTERS = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                   "_-~!#$%&'()@^{}")
TOKENS = ["up", "down", "left", "right", "f1", "f2", "enter", "esc", "space", "backspace",
          "tab", "alt-d", "key:80", "key:112"]


def art_name(name, extension, lower=False):
    """The name bytes that make `name`.`extension` (the name's characters from the set)."""
    index = KEXTENSIONS.index(extension) + (10 if lower else 0)
    shape = (len(name) - 1) | (index << 4)
    assert index < 16 and 1 <= len(name) <= 10
    return bytes([shape]) + bytes(NAME_CHARACTERS.index(c) for c in name)


def script(*tokens):
    out = bytearray()
    for token in tokens:
        if token.startswith("wait:"):
            out.append(224 + int(token[5:]) // 50)
        elif token.startswith("key="):
            out += bytes([240, int(token[4:])])
        elif token == "snap":
            out.append(248)
        elif token == "ctrl-break":
            out.append(254)
        else:
            out.append(TOKENS.index(token))
    return bytes([len(tokens)]) + bytes(out)


def session(flags, names, tokens, art, news, database, rng, crowd=0, mix=0):
    first, second = names
    return (bytes([flags]) + word(rng.randrange(65536)) + art_name(*first) + art_name(*second)
            + bytes([crowd, mix]) + script(*tokens) + word(len(art)) + art + word(len(news)) + news + database)


def headless_session(rng):
    art = (ESC + b"[0;1;34m" + bytes([0xDB, 0xDC, 0xDF]) * 10 + ESC + b"[0m\r\n"
           + ESC + b"[s" + ESC + b"[5;10H" + b"moved" + ESC + b"[u" + ESC + b"[12D\r\n") * 4
    news = b"Fresh art in the pack. \xf7 More soon.\r\nSecond news line\r\n"
    orbit = record(b"ORBIT   .ZAR", ESC + b"[0;1;35mPale " + ESC + b"[30mOrbit" + ESC + b"[0m", b"the tide comes in")
    base = (("ORBIT", "ZAR"), ("TIDE", "ANS"))
    cases = {
        "browse": (0x00, base, ["down", "up", "down", "snap"]),
        "show": (0x00, base, ["enter", "wait:500", "enter"]),
        "show-slow-paused": (0x00, base, ["f1", "enter", "key:80", "wait:700", "space", "esc", "esc"]),
        "mask-dialog": (0x08, base, ["f2", "right", "right", "right", "right", "right", "space", "esc", "down", "enter"]),
        "all-groups": (0x08, base, ["f2", "space", "down", "space", "down", "space", "right", "space", "esc", "snap"]),
        "speeds": (0x00, base, ["f1", "f1", "f1", "f1", "enter", "space"]),
        "ctrl-break": (0x00, base, ["down", "ctrl-break"]),
        "raw-database": (0x01, base, ["down"]),
        "raw-news": (0x02, base, ["enter"]),
        "trap-list": (0x24, base, ["down"]),
        "trap-database": (0x04, base, ["down"]),
        "lower-case-name": (0x08, (("glacier", "ICE", True), ("A", "ZAR")), ["f2", "down", "down", "space", "esc", "down", "enter", "esc"]),
        "long-name": (0x08, (("ABCXYZabc", "ZAR"), ("B", "ZAR")), ["down", "up", "key=0", "key=72"]),
    }
    for name, (flags, names, tokens) in cases.items():
        write("headless_session", name, session(flags, names, tokens, art, news, orbit, rng))
    write("headless_session", "crowd", session(0x88, base, ["down"] * 16 + ["up"] * 3 + ["enter", "esc", "f2", "right", "space", "esc"] + ["down"] * 20, art, news, orbit, rng, 40, 1))
    long_line = (ESC + b"[1;31m" + bytes([0xDB]) * 60 + ESC + b"[0m" + bytes([0xB0]) * 60) * 3
    write("headless_session", "long-line", session(0x00, base, ["enter", "key:80", "wait:200", "space", "wait:100", "esc"], long_line, news, orbit, rng, 0xC0, 0))
    write("headless_session", "bare-empty-news", session(0x40, base, ["down", "f2"], art, b"", orbit, rng))
    write("headless_session", "bare-line-ends", session(0x40, base, ["enter"], art, b"\r\n\r\n\n", orbit, rng))


def sauce(title=b"", author=b"", group=b"", comments=0, id=b"SAUCE00"):
    fields = title.ljust(35, b" ")[:35] + author.ljust(20, b" ")[:20] + group.ljust(20, b" ")[:20]
    body = id + fields + b"19960101" + struct.pack("<I", 0) + bytes([1, 1]) + bytes(8)
    body += bytes([comments, 0]) + b"IBM VGA".ljust(22, b"\0")
    assert len(body) == 128, len(body)
    return body


def comment_block(*lines):
    return b"COMNT" + b"".join(line.ljust(64, b" ")[:64] for line in lines)


def sauce_record():
    art = ESC + b"[0;1;34m\xdb\xdb\xb2\xb1\xb0 art\r\n" + ESC + b"[0m\x1a"
    cases = {
        "plain": art + sauce(b"Harbour at dusk", b"Vex", b"Zarne"),
        "comments": art + comment_block(b"drawn for the winter pack", b"", b"thanks") + sauce(b"", b"Nova", b"", 3),
        "zero-padded": art + sauce(b"Title\0\0\0", b"Mira\0", b"\0"),
        "cut": art + sauce(b"cut short", b"Vex")[:60],
        "lying-comments": art + sauce(b"Lies", b"Vex", b"", 9),
        "control-bytes": art + sauce(ESC + b"[1;31mRed\x07 title\x0d", b"Ve\x08x" + ESC + b"[2J", b"\x1a"),
        "no-record": art,
        "bare": sauce(b"only", b"the record"),
        "short": b"SAUCE00 abc",
        "wrong-version": art + sauce(b"Title", b"Vex", id=b"SAUCE01"),
        "full-block": comment_block(*[bytes([65 + i % 26]) * 64 for i in range(255)]) + sauce(b"T", b"A", b"G", 255),
    }
    for name, data in cases.items():
        if len(data) >= 4096:
            folder = HERE / "corpus" / "sauce_record"
            folder.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(data)
        else:
            write("sauce_record", name, data)


def lha(files):
    """An LHA archive of stored files (-lh0-, level 0 headers)."""
    out = b""
    for name, data in files:
        crc = 0
        for byte in data:
            crc ^= byte
            for _ in range(8):
                crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
        header = (b"-lh0-" + struct.pack("<IIIBBB", len(data), len(data), 0x5A210000, 0x20, 0, len(name))
                  + name + struct.pack("<H", crc))
        out += bytes([len(header), sum(header) & 0xFF]) + header + data
    return out + b"\0"


def tar(entries, mode="w"):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode=mode, format=tarfile.USTAR_FORMAT) as archive:
        for name, kind, data in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            info.mtime = 1700000000
            if kind == tarfile.SYMTYPE or kind == tarfile.LNKTYPE:
                info.linkname = data.decode()
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    data = buffer.getvalue()
    if mode != "w":
        return data
    # Without the zero blocks that pad and end it: a reader ends at the end of the file.
    used = len(data.rstrip(b"\0"))
    return data[:(used + 511) // 512 * 512]


def zip_of(entries, method=zipfile.ZIP_STORED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, (2025, 1, 1, 0, 0, 0))
            archive.writestr(info, data, method)
    return buffer.getvalue()


def pack_listing():
    names = {
        "plain": [b"ART.ZAR", b"low.ans", b"LOW.ANS", b"ZARNE.DAT"],
        "long": [b"Sunset over the sea.ans", b"sunset at dawn.ans", b"sunset.ansi", b"a b+c.tar.gz",
                 b".nfo", b"x.Longext", "d\u00e9j\u00e0 vu.asc".encode()],
        "taken": [b"LONGNA~1.ANS", b"long name.ans", b"long  name.ans"],
        "hostile": [b"e\x1b[2J.ans", b"tab\there.ans", b"\xff\xfe.ans", "\u2190.ans".encode(), b"", b".", b".."],
        "many": [b"picture number %d.ans" % i for i in range(14)],
    }
    for name, listed in names.items():
        write("pack_listing", "names-" + name, b"\0" + b"\n".join(listed))
    pack = [("ART.ZAR", b"art\r\n"), ("ZARNE.DAT", b"db"), ("Long Named Picture.ans", b"long")]
    archives = {
        "zip-flat": zip_of(pack),
        "zip-folder": zip_of([("PACK/", b"")] + [("PACK/" + n, d) for n, d in pack]),
        "zip-deflated": zip_of(pack, zipfile.ZIP_DEFLATED),
        "tar-hostile": tar([("/etc/ABS.ZAR", tarfile.REGTYPE, b"abs"), ("../../UP.ZAR", tarfile.REGTYPE, b"up"),
                            ("LINK.ZAR", tarfile.SYMTYPE, b"/etc/passwd"), ("HARD.ZAR", tarfile.LNKTYPE, b"../../UP.ZAR"),
                            ("DEV.ZAR", tarfile.CHRTYPE, b"")]),
        "tar-gz": tar([("PACK/ART.ZAR", tarfile.REGTYPE, b"art")], "w:gz"),
        "lha": lha([(b"ART.ZAR", b"lha art\r\n"), (b"long name.ans", b"x")]),
        "lha-cut": lha([(b"ART.ZAR", b"lha art\r\n")])[:20],
        "not-archive": b"just some text\n",
    }
    for name, data in archives.items():
        write("pack_listing", "archive-" + name, b"\x01" + data)


def art_decoders():
    """The art decoders' seeds: flags (bit 0 SAUCE present), data type, file type, TInfo1
    (a word), TFlags, then the file."""
    def hints(present=0, data_type=0, file_type=0, width=0, flags=0):
        return bytes([present, data_type, file_type]) + word(width) + bytes([flags])

    def xbin(width, height, font_height, flags, body):
        return b"XBIN\x1a" + word(width) + word(height) + bytes([font_height, flags]) + body

    pairs = bytes(b for i in range(160) for b in (65 + i % 26, i % 256))
    palette = bytes(i % 64 for i in range(48))
    cases = {
        "binary_text": {
            "sauce-width": hints(1, 5, 2) + pairs,
            "screen": hints() + b"S\x07" * 2000,
            "wide": hints(0) + pairs * 2,
            "ice": hints(1, 5, 40, 0, 1) + pairs + b"odd",
            "empty": hints(),
        },
        "xbin": {
            "raw": hints() + xbin(4, 2, 16, 0, pairs[:16]),
            "compressed": hints() + xbin(4, 2, 16, 0x04, b"\x01A\x01B\x02\xc1C\x03\x42D\x05\x06\x07\x80\x08E"),
            "overrun": hints() + xbin(2, 3, 16, 0x04, b"\xffX\x01\x3fY\x02"),
            "palette-font": hints() + xbin(2, 1, 8, 0x0b, palette + bytes(range(256)) * 8 + b"Z\x09Y\x0a"),
            "five-twelve": hints() + xbin(1, 1, 4, 0x12, bytes(512 * 4) + b"Q\x01"),
            "lying-height": hints() + xbin(80, 65535, 16, 0x04, b"\xffA\x07" * 3),
            "zero-width": hints() + xbin(0, 25, 16, 0, b""),
            "cut": hints() + b"XBIN\x1a\x50",
        },
        "pcboard": {
            "codes": hints(1, 1, 4) + b"@X1FHello@X07\r\n@POS:10@there@CLS@@X4Enew\r\n",
            "ansi": hints() + b"@X0E\x1b[1;31mred\x1b[2C\x1b[5;5Hx\x1b[K\x1b[s\x1b[u@USER@\x1aend",
            "broken": hints() + b"@X@XZZ@POS:@POS:99999@\x1b[",
        },
        "avatar": {
            "codes": hints(1, 1, 5) + b"\x0cA\x16\x01\x1fB\x16\x02C\x19Z\x05\x16\x08\x03\x04Q",
            "moves": hints() + b"AB\x16\x05\x16\x04\x16\x03\x16\x06\x16\x07\r\n\x1b[0;44mX",
            "level-zero-plus": hints() + b"\x16\x0c\x1f\x02\x02\x16\x19\x02xy\x05\x16\x0a\x01\x01\x01\x01\x01",
            "cut": hints() + b"A\x16\x08\x01",
        },
        "artworx": {
            "small": hints() + b"\x01" + bytes(i % 64 for i in range(192)) + bytes(range(256)) * 16 + pairs,
            "cut": hints() + b"\x01" + bytes(100),
        },
        "ice_draw": {
            "runs": hints() + b"\x041.4" + word(0) + word(0) + word(3) + word(2)
                    + b"A\x07\x01\x00" + word(3) + b"B\x1fC\x70\x01\x00" + word(5) + b"D\x4e"
                    + bytes(4096) + palette,
            "long-run": hints() + b"\x041.4" + word(0) + word(0) + word(79) + word(24)
                        + b"\x01\x00" + word(65535) + b"\xdb\x1f" + bytes(4096) + palette,
            "no-font": hints() + b"\x041.4" + word(0) + word(0) + word(1) + word(1) + b"AaBb",
        },
        "tundra": {
            "colours": hints() + b"\x18TUNDRA24A\x02B\x00\xff\x55\x55\x04C\x00\x00\x00\xaa"
                       + b"\x06D\x00\xff\xff\xff\x00\xaa\x55\x00\x01\x00\x00\x00\x02\x00\x00\x00\x05E",
            "sauce-width": hints(1, 1, 8, 40) + b"\x18TUNDRA24" + b"abc" * 30 + b"\x06n\x00\x12\x34\x56\x00\x65\x43\x21",
            "far": hints() + b"\x18TUNDRA24\x01\x7f\xff\xff\xff\xff\xff\xff\xffZ",
            "cut": hints() + b"\x18TUNDRA24A\x06",
        },
    }
    for decoder, seeds in cases.items():
        for name, data in seeds.items():
            # An Artworx or iCE Draw file's font alone is 4,096 bytes.
            big = decoder in ("artworx", "ice_draw")
            write("art_" + decoder, name, data, limit=8192 if big else 4096)


def main():
    if sys.argv[1:] == ["pack_listing"]:  # one target's seeds alone
        pack_listing()
        (HERE / "regressions" / "pack_listing").mkdir(parents=True, exist_ok=True)
        (HERE / "regressions" / "pack_listing" / ".keep").touch()
        return
    rng = random.Random(20261222)
    console_driver()
    crypt_table(rng)
    info_database()
    text_file()
    key_decoder()
    graphics_probe()
    headless_session(rng)
    sauce_record()
    pack_listing()
    art_decoders()
    for target in ["console_driver", "crypt_table", "info_database", "text_file", "key_decoder",
                   "graphics_probe", "headless_session", "pack_listing", "sauce_record",
                   "art_binary_text", "art_xbin", "art_pcboard", "art_avatar", "art_artworx",
                   "art_ice_draw", "art_tundra"]:
        folder = HERE / "regressions" / target
        folder.mkdir(parents=True, exist_ok=True)
        (folder / ".keep").touch()


if __name__ == "__main__":
    main()
