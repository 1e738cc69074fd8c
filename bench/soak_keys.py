"""The soak run's pack and key script: a copy of the demo pack with generated art files
added so that the list scrolls, and a key script that walks the viewer through moves, F1,
displays and group dialogs while a model of the viewer follows it, so that every snap in
the script comes with the browser screen it must show."""
import os
import random
import shutil

# The art groups in list order: their extensions. Groups without files in the pack still
# take part in the dialog.
GROUP_EXTENSIONS = ["ZAR", "ACD", "ICE", "IMA", "NEM", "MAX", "BAD", "TRI", "EVI", "ANS"]
WINDOW_ENTRIES = 13
SPEED_WORDS = {3: " FAST ", 2: "MEDiUM", 1: " SLOW "}
# The viewer's temporary files as they appear on disk (the list file's name is code page
# 437 in UTF-8).
TEMP_FILES = {"ZARNE.TMP", "ZARNE2.TMP", "ZARNE000.\u252cmp"}


def dos_name(host_name):
    """The 8.3 upper-case name the viewer sees, or None for a name it passes over."""
    if host_name in (".", "..") or host_name.startswith("."):
        return None
    base, dot, extension = host_name.partition(".")
    if not base or len(base) > 8 or len(extension) > 3 or "." in extension:
        return None
    if not all(c.isascii() and (c.isalnum() or c in "_-!#$%&'()@^`{}~") for c in base + extension):
        return None
    return (base + dot + extension).upper()


def file_key(name):
    """The 12-character key of an 8.3 name: the base padded to 8, the dot and extension to 5."""
    base, dot, extension = name.partition(".")
    return (base.ljust(8) + (dot + extension).ljust(5))[:12]


def generated_art(rng, lines):
    """An art file of CR LF lines with colour changes, blocks and shades, a cursor move
    now and then, ended by a byte 26 and a trailer that must never be shown."""
    out = bytearray()
    for _ in range(lines):
        for _ in range(rng.randint(4, 16)):
            out += b"\x1b[%d;%dm" % (rng.randint(0, 1), 30 + rng.randint(0, 7))
            out += bytes([rng.choice(b"\xdb\xb0\xb1\xb2\xdc\xdf ")]) * rng.randint(1, 6)
            if rng.random() < 0.1:
                out += b"\x1b[%dC" % rng.randint(1, 4)
        out += b"\x1b[0m\r\n"
    return bytes(out) + b"\x1a" + b"TRAILER" * 8


def make_pack(directory, demo_pack, extra_files, seed):
    """Fills `directory` with the demo pack and `extra_files` generated *.ZAR files."""
    os.makedirs(directory, exist_ok=True)
    for name in os.listdir(demo_pack):
        source = os.path.join(demo_pack, name)
        if os.path.isfile(source):
            shutil.copyfile(source, os.path.join(directory, name))
    rng = random.Random(seed)
    for i in range(extra_files):
        with open(os.path.join(directory, "SOAK%04d.ZAR" % i), "wb") as f:
            f.write(generated_art(rng, rng.randint(8, 60)))


def group_lists(directory):
    """The keys of each group, in directory order, as the viewer's list building finds them."""
    groups = [[] for _ in GROUP_EXTENSIONS]
    for entry in os.scandir(directory):
        name = dos_name(entry.name)
        if name is None or not (entry.is_file() or entry.is_dir()):
            continue
        extension = name.partition(".")[2]
        if extension in GROUP_EXTENSIONS:
            groups[GROUP_EXTENSIONS.index(extension)].append(file_key(name))
    return groups


class Snap:
    """A snap token in the script and the screen it must show: the browser waiting for a
    key, a display's end prompt, or the group dialog with its marks."""

    def __init__(self, keys_before, where, model, cursor=0):
        self.keys_before = keys_before
        self.where = where
        self.speed = model.speed
        self.line = model.line
        self.key = model.highlighted_key()
        self.mask = list(model.mask)
        self.cursor = cursor


class ViewerModel:
    """The browser's and the dialog's state as the keys change it."""

    def __init__(self, groups):
        self.groups = groups
        self.mask = [1] + [0] * (len(groups) - 1)
        self.speed = 3
        self.line = 1
        self.index = 1
        self.listed = self.listed_keys()

    def listed_keys(self):
        return [key for g, keys in enumerate(self.groups) if self.mask[g] for key in keys]

    def down(self):
        if self.index < len(self.listed):
            self.index += 1
            self.line = min(self.line + 1, WINDOW_ENTRIES)

    def up(self):
        if self.index > 1:
            self.index -= 1
            self.line = max(self.line - 1, 1)

    def f1(self):
        self.speed = self.speed - 1 if self.speed > 1 else 3

    def close_dialog(self):
        self.listed = self.listed_keys()
        self.line = 1
        self.index = 1

    def highlighted_key(self):
        return self.listed[self.index - 1] if self.listed else ""


def dialog_keys(model, rng, budget, keys_before, snap_inside):
    """Tokens inside one group dialog (the opening F2 and the closing Esc not included)
    with at most `budget` keys, and a snap among them when `snap_inside`. Toggles never
    leave the list empty. Returns (tokens, snaps)."""
    tokens = []
    snaps = []
    keys = 0
    cursor = 1
    wanted = rng.randint(1, max(1, budget)) if budget > 0 else 0
    snap_at = rng.randint(0, wanted) if snap_inside else -1
    while True:
        if keys == snap_at:
            tokens.append("snap")
            snaps.append(Snap(keys_before + keys, "dialog", model, cursor))
        if keys >= wanted:
            break
        choice = rng.choices(["up", "down", "left", "right", "space", "alt-d", "enter", "f1"],
                             [3, 3, 2, 2, 3, 1, 1, 1])[0]
        if choice == "up" and cursor not in (1, 6):
            cursor -= 1
        elif choice == "down" and cursor not in (5, 10):
            cursor += 1
        elif choice == "left" and cursor >= 6:
            cursor -= 5
        elif choice == "right" and cursor <= 5:
            cursor += 5
        elif choice in ("space", "alt-d"):
            model.mask[cursor - 1] ^= 1
            if not model.listed_keys():
                model.mask[cursor - 1] ^= 1
                choice = "enter"  # does nothing in the dialog
        tokens.append(choice)
        keys += 1
    return tokens, snaps


def make_script(groups, total_keys, snap_every, seed):
    """A script of exactly `total_keys` keys ending with the Esc that ends the browser,
    with a snap of the browser waiting for a key about every `snap_every` keys (and one
    right before the last Esc), and now and then one at a display's end prompt or inside
    the group dialog. Returns (tokens, snaps)."""
    if total_keys < 2:
        raise ValueError("the soak needs at least 2 keys")
    rng = random.Random(seed)
    model = ViewerModel(groups)
    tokens = []
    snaps = []
    keys = 0
    next_snap = snap_every

    def type_keys(names):
        nonlocal keys
        tokens.extend(names)
        keys += len(names)

    while keys < total_keys - 1:
        if keys >= next_snap:
            tokens.append("snap")
            snaps.append(Snap(keys, "browser", model))
            next_snap += snap_every
        budget = total_keys - 1 - keys
        action = rng.choices(["down", "up", "side", "f1", "display", "dialog"],
                             [30, 18, 4, 6, 16, 10])[0]
        if action in ("display", "dialog") and budget < 2:
            action = "down"
        if action == "down":
            count = min(budget, rng.randint(1, 20))
            for _ in range(count):
                model.down()
            type_keys(["down"] * count)
        elif action == "up":
            count = min(budget, rng.randint(1, 12))
            for _ in range(count):
                model.up()
            type_keys(["up"] * count)
        elif action == "side":
            type_keys([rng.choice(["left", "right"])])
        elif action == "f1":
            model.f1()
            type_keys(["f1"])
        elif action == "display":
            # Enter shows the file; one of Enter, Esc or Space aborts it or ends its prompt.
            # At FAST the file is drawn before the next key is due, so a snap there shows
            # the end prompt.
            type_keys(["enter"])
            if model.speed == 3 and rng.random() < 0.05:
                tokens.append("snap")
                snaps.append(Snap(keys, "prompt", model))
            type_keys([rng.choice(["esc", "space", "enter"])])
        else:
            type_keys(["f2"])
            inside, inside_snaps = dialog_keys(model, rng, min(budget - 2, 10), keys,
                                               rng.random() < 0.1)
            tokens.extend(inside)
            snaps.extend(inside_snaps)
            keys += sum(1 for token in inside if token != "snap")
            model.close_dialog()
            type_keys(["esc"])
    tokens.append("snap")
    snaps.append(Snap(keys, "browser", model))
    type_keys(["esc"])
    return tokens, snaps
