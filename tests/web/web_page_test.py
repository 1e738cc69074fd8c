#!/usr/bin/env python3
"""The viewer's web page in headless Chromium, served from 127.0.0.1: the canvas at each snap
of a key script equals, pixel for pixel, the PNG that the headless host writes for the same
script on the same ZIP (--pack), a pack and art as found (a pack made on the fly) alike; the
look-back keys and the wheel show the same view; in a small window and on a phone the canvas
fits, and the on-screen keys type; a file shown alone (show=NAME) in a look of its own (its
font and palette, 8-pixel letters) equals its --show --png, in square pixels; a damaged ZIP, a pack without ZARNE.DAT and a bad pack name
get their messages; a program waiting for keys costs the tab next to no CPU; unpacking a large
ZIP holds little more than what it reads out.

    web_page_test.py WEB_DIR ZARNEVIEW ZARNEPACK DEMO_PACK
"""
import io
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_driver  # noqa: E402

# Keys that visit the browser, the speed switch, the group dialog and a shown file.
PIXEL_SCRIPT = "wait:1500 snap down down snap f1 snap f2 right space snap esc enter wait:5000 snap"
# Pieces in a look of their own, and the sizes of their pictures.
LOOK_PIECES = pathlib.Path(__file__).resolve().parent.parent / "hosts" / "look_pieces"
LOOK_SIZES = {"FONT8.XB": (720, 200), "EIGHT.ANS": (640, 400)}
# The tab's CPU while the program waits for keys, as a share of one core.
IDLE_CPU_LIMIT = 0.03

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def zip_of(files, folder=""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        if folder:
            archive.writestr(folder + "/", b"")
        for name, data in files.items():
            archive.writestr(folder + "/" + name if folder else name, data)
    return buffer.getvalue()


def sauce(title, author, group):
    """A SAUCE record: the id, title, author, group, a date, and zeros for the rest."""
    record = b"SAUCE00" + title.ljust(35)[:35] + author.ljust(20)[:20] + group.ljust(20)[:20]
    record += b"19960501" + bytes(128 - len(record) - 8)
    return record


# Art as it is downloaded: one top folder, long names, a FILE_ID.DIZ, files with and without
# SAUCE, no data files. Entries in the byte order of their names, so that every listing
# order agrees.
SCENE_FILES = {
    "FILE_ID.DIZ": b"\x1b[1;33mSCENE PACK\x1b[0m\r\n  five pieces, drawn in 1996\r\n",
    "harbour at dusk.ans": b"\x1b[0;34m\xdb\xdb\xb1 water\r\n\x1a" + sauce(b"Harbour at dusk", b"Vex", b"Zarne"),
    "night-rain.asc": b"rain over the roofs\r\n",
    "sunset over the sea.ans": b"\x1b[1;31m\xdc\xdc sun\r\n\x1a" + sauce(b"Sunset", b"Mira Long-Named", b"Zarne"),
}
SCENE_SCRIPT = "wait:1500 snap down snap down snap"
# The top row's pixels: the news line, which the page scrolls on its real clock.
NEWS_ROW_BYTES = 720 * 16 * 3


def make_packs(work, zarnepack, demo_pack):
    """The ZIPs the cases load, beside the page: the quiet pack (the demo pack with an empty
    news text), one without ZARNE.DAT, two damaged ones."""
    quiet = work / "quiet"
    shutil.copytree(demo_pack, quiet)
    (work / "empty.txt").write_bytes(b"")
    subprocess.run([zarnepack, "news", str(work / "empty.txt"), str(quiet / "ZARNE.TRN")],
                   check=True, stdout=subprocess.DEVNULL)
    # Against the names' order: the page lists the pack in the ZIP's order, as --pack does.
    files = {name: (quiet / name).read_bytes()
             for name in sorted(os.listdir(quiet), reverse=True)}
    site = work / "site"
    # In a top folder, as packs are usually zipped: the folder is the pack.
    quiet_zip = zip_of(files, folder="QUIET")
    (site / "quiet.zip").write_bytes(quiet_zip)
    (site / "nodat.zip").write_bytes(zip_of({k: v for k, v in files.items() if k != "ZARNE.DAT"}))
    # Cut before its central directory ends; and one byte of an entry's data changed.
    (site / "truncated.zip").write_bytes(quiet_zip[:-40])
    corrupt = bytearray(zip_of(files))
    first_data = 30 + len(next(iter(files)))
    corrupt[first_data + 5] ^= 0x55
    (site / "corrupt.zip").write_bytes(bytes(corrupt))
    # An entry that says it holds 2 GiB - 1: refused before anything is read out.
    large = bytearray(zip_of({"BIG.ANS": b"x" * 100}))
    central = large.rfind(b"PK\x01\x02")
    large[central + 24:central + 28] = (0x7FFFFFFF).to_bytes(4, "little")
    (site / "large.zip").write_bytes(bytes(large))
    (site / "scene.zip").write_bytes(zip_of(SCENE_FILES, folder="SCENE"))
    (site / "looks.zip").write_bytes(zip_of({name: (LOOK_PIECES / name).read_bytes()
                                             for name in LOOK_SIZES}))


def headless_pngs(zarneview, pack_zip, work, script):
    """The snaps of the headless host on the very ZIP the page loads."""
    out = work / "pngs"
    out.mkdir(parents=True)
    subprocess.run([zarneview, "--headless", "--pack", str(pack_zip), "--keys", script,
                    "--png", str(out / "shot.png")],
                   cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return sorted(out.glob("shot-*.png"))


def page_url(base, **params):
    return base + "?" + urllib.parse.urlencode(params, quote_via=urllib.parse.quote)


def test_pixels(browser, base, zarneview, work, pack="quiet.zip", script=PIXEL_SCRIPT, snaps=5,
                below_news=False):
    """The page's snaps against the headless host's; `below_news`: all but the top row."""
    expected = headless_pngs(zarneview, work / "site" / pack, work / pack, script)
    check(len(expected) == snaps, f"{pack}: the headless host wrote {snaps} snaps ({len(expected)})")
    browser.navigate(page_url(base, pack=pack, keys=script))
    browser.wait_for("window.zarneState.scriptDone || window.zarneState.phase !== 'running' && "
                     "window.zarneState.phase !== 'loading' && window.zarneState.phase !== "
                     "'unpacking'", timeout=60)
    shots = page_driver.snaps(browser)
    check(len(shots) == len(expected), f"the page posted {len(shots)} snaps")
    for number, (shot, png) in enumerate(zip(shots, expected), start=1):
        width, height, pixels = page_driver.read_png_rgb(png)
        if below_news:
            pixels, shot = pixels[NEWS_ROW_BYTES:], shot[NEWS_ROW_BYTES:]
        same = (width, height) == (720, 400) and pixels == shot
        detail = ""
        if not same and len(pixels) == len(shot):
            differing = sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] != pixels[i:i + 3])
            detail = f": {differing} pixels differ"
        check(same, f"{pack}: snap {number} equals {png.name} pixel for pixel{detail}")


def test_made_pack(browser, base, zarneview, work):
    """A ZIP of art as found: the made pack's list and panel as the headless host's, and the
    news line that the program reads naming the pack and quoting its FILE_ID.DIZ."""
    test_pixels(browser, base, zarneview, work, "scene.zip", SCENE_SCRIPT, 3, below_news=True)
    browser.wait_for("window.zarneState.scriptDone", timeout=30)
    # The plain news text in the run's private layer, as the program decrypted it.
    # The layer is a directory of the run's own under the user's zarneview-UID in /tmp.
    news = browser.evaluate(
        "(() => { for (const user of FS.readdir('/tmp').filter((n) => n.startsWith('zarneview-'))) {"
        " for (const run of FS.readdir(`/tmp/${user}`)) {"
        " const path = `/tmp/${user}/${run}/ZARNE2.TMP`;"
        " if (FS.analyzePath(path).exists) return Array.from(FS.readFile(path)); } }"
        " return null; })()")
    text = bytes(news or []).decode("latin-1")
    check(text.startswith("scene.zip \xf7\xf7\xf7\xf7 4 pieces of art as found")
          and "SCENE PACK five pieces, drawn in 1996" in text,
          f"scene.zip: the news line names the pack and quotes its FILE_ID.DIZ ({text!r})")


def press(browser, key, code, key_code):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", session=True, type=kind, key=key, code=code,
                     windowsVirtualKeyCode=key_code)


def test_typed_keys(browser, base, zarneview, work):
    """Keys typed on the page move the program as the script's keys do; F1 is kept from
    the browser, F5 is not; Esc ends the run and the page says so."""
    expected = headless_pngs(zarneview, work / "site" / "quiet.zip", work / "typed",
                             "wait:1500 down down snap")
    browser.navigate(page_url(base, pack="quiet.zip"))
    browser.wait_for("typeof window.zarneFirstScreenMs === 'number'", timeout=30)
    time.sleep(2.0)  # past the opening flash
    browser.evaluate("document.addEventListener('keydown', (e) => "
                     "(window.kept = window.kept || {})[e.key] = e.defaultPrevented)")
    for _ in range(2):
        press(browser, "ArrowDown", "ArrowDown", 40)
        time.sleep(0.2)
    time.sleep(0.5)
    _, _, pixels = page_driver.read_png_rgb(expected[0])
    shown = page_driver.base64.b64decode(browser.evaluate("window.zarneCanvasRgb()"))
    check(shown == pixels, "two Down keys typed on the page: the canvas equals the PNG")
    press(browser, "F1", "F1", 112)
    press(browser, "F5", "F5", 116)
    kept = browser.wait_for("window.kept && 'F5' in window.kept && window.kept", timeout=5)
    check(kept.get("F1") is True and kept.get("F5") is False,
          f"F1 kept from the browser, F5 left to it ({kept})")
    press(browser, "Escape", "Escape", 27)
    state = browser.wait_for("window.zarneState.phase === 'ended' && window.zarneState", timeout=30)
    check(state["exitCode"] == 0, f"Esc typed on the page ends the viewer with 0 ({state})")


# What the test watches on the page from the run it starts: the grey of the canvas's top
# left pixel every 10 ms, and the exit code of every run of the program.
WATCH_RUNS = """(() => {
  window.zarneGreys = [];
  setInterval(() => window.zarneGreys.push(
      document.getElementById('screen').getContext('2d').getImageData(0, 0, 1, 1).data[0]), 10);
  window.zarneCodes = [];
  const call = Module.ccall;
  Module.ccall = function (name, ...rest) {
    const result = call.call(this, name, ...rest);
    if (name === 'zarne_web_run') Promise.resolve(result).then((code) => zarneCodes.push(code));
    return result;
  };
})()"""
# The layers left in the program's file system (its /tmp).
LAYERS_LEFT = """
FS.readdir('/tmp').filter((name) => name.startsWith('zarneview')).flatMap((user) =>
    FS.readdir('/tmp/' + user).filter((name) => name !== '.' && name !== '..')
      .map((name) => user + '/' + name))
"""
# The canvas's two bottom rows of text are black: the closing animation has begun.
BOTTOM_BLACK = ("document.getElementById('screen').getContext('2d')"
                ".getImageData(0, 368, 720, 32).data.every((v, i) => i % 4 === 3 || v === 0)")


def choose_pack(browser, path):
    document = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", session=True, nodeId=document,
                          selector="#picker")["nodeId"]
    browser.call("DOM.setFileInputFiles", session=True, nodeId=picker, files=[str(path)])


def press_ctrl_c(browser):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", session=True, type=kind, key="c", code="KeyC",
                     windowsVirtualKeyCode=67, modifiers=2)


def test_break_in_waits(browser, base, work):
    """A Ctrl-C typed on the page, or a pack opened in place of the running one (the page's
    stop), ends the run at once also while the program only waits on the clock: in the
    closing animation, which would otherwise end with 0, and in the start's fade, which
    goes no further. No layer is left in the program's file system."""
    cases = [("Ctrl-C in the closing animation", True, "ctrl-c"),
             ("a pack opened in the closing animation", True, "open"),
             ("Ctrl-C in the start's fade", False, "ctrl-c")]
    for what, closing, how in cases:
        # A first run that ends at once, so that the watch is there before the next starts.
        browser.navigate(page_url(base, pack="nodat.zip"))
        browser.wait_for("window.zarneState.phase === 'ended'", timeout=30)
        browser.evaluate(WATCH_RUNS)
        choose_pack(browser, work / "site" / "quiet.zip")
        if closing:
            browser.wait_for("window.zarneState.phase === 'running' && !(%s)" % BOTTOM_BLACK,
                             timeout=30)
            time.sleep(2.5)  # the browser waits for keys
            press(browser, "Escape", "Escape", 27)
            browser.wait_for(BOTTOM_BLACK, timeout=10)
        else:
            browser.wait_for("window.zarneGreys.some((grey) => grey >= 128)", timeout=30)
        since = browser.evaluate("window.zarneGreys.length")
        if how == "ctrl-c":
            press_ctrl_c(browser)
        else:
            choose_pack(browser, work / "site" / "nodat.zip")
        runs = 2 if how == "open" else 1
        codes = browser.wait_for(f"window.zarneCodes.length >= {runs} && window.zarneState.phase "
                                 "=== 'ended' && window.zarneCodes", timeout=30)
        check(codes == [255, 1][:runs], f"{what}: the run ends with 255 ({codes})")
        if not closing:
            # The samples since the Ctrl-C (none when the run ended at once), and the
            # canvas as the run left it.
            darkest = browser.evaluate(
                f"Math.min(...window.zarneGreys.slice({since}), document.getElementById("
                "'screen').getContext('2d').getImageData(0, 0, 1, 1).data[0])")
            check(darkest >= 64, f"{what}: the fade went no further (down to grey {darkest})")
        left = browser.evaluate(LAYERS_LEFT)
        check(left == [], f"{what}: no layer left ({left})")


def canvas_becomes(browser, pixels, timeout=10.0):
    """Whether the canvas comes to hold `pixels` (RGB bytes) within `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if page_driver.base64.b64decode(browser.evaluate("window.zarneCanvasRgb()")) == pixels:
            return True
        time.sleep(0.1)
    return False


def png_pixels(zarneview, work, name, script):
    return page_driver.read_png_rgb(headless_pngs(zarneview, work / "site" / "quiet.zip",
                                                  work / name, script)[0])[2]


def test_look_back_keys(browser, base, zarneview, work):
    """PgUp, the wheel and Shift+End on the page move the same view as the headless host's
    look-back tokens; Esc leaves the view without reaching the program."""
    live = png_pixels(zarneview, work, "live", "wait:1500 snap")
    view = png_pixels(zarneview, work, "view", "wait:1500 pgup snap")
    check(live != view, "the look-back view differs from the live screen")
    browser.navigate(page_url(base, pack="quiet.zip"))
    browser.wait_for("typeof window.zarneFirstScreenMs === 'number'", timeout=30)
    time.sleep(2.0)  # past the opening flash
    press(browser, "PageUp", "PageUp", 33)
    check(canvas_becomes(browser, view), "PgUp on the page shows the headless host's view")
    press(browser, "Escape", "Escape", 27)
    check(canvas_becomes(browser, live), "Esc returns to the live screen")
    time.sleep(0.5)
    check(browser.evaluate("window.zarneState.phase") == "running",
          "the Esc that left the view did not reach the program")
    box = browser.evaluate("(() => { const r = document.getElementById('screen')"
                           ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    browser.call("Input.dispatchMouseEvent", session=True, type="mouseWheel", x=box[0], y=box[1],
                 deltaX=0, deltaY=-120)
    check(canvas_becomes(browser, view), "the wheel up over the canvas shows the view")
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", session=True, type=kind, key="End", code="End",
                     windowsVirtualKeyCode=35, modifiers=8)
    check(canvas_becomes(browser, live), "Shift+End returns to the live screen")


def test_piece_looks(browser, base, zarneview, work):
    """show=NAME: the page shows that file of the pack alone, as --show does: a piece in its
    own font and palette, or in 8-pixel letters, on a canvas of its picture's size that
    equals the headless host's --show --png of it (once the cursor is in its hidden phase),
    scaled alike both ways."""
    for name, (width, height) in LOOK_SIZES.items():
        out = work / "looks" / name
        out.mkdir(parents=True)
        shutil.copy(LOOK_PIECES / name, out / name)
        subprocess.run([zarneview, "--headless", "--show", name, "--png", "want.png"], cwd=out,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        png_width, png_height, pixels = page_driver.read_png_rgb(out / "want.png")
        check((png_width, png_height) == (width, height),
              f"{name}: the PNG is {png_width}x{png_height}")
        browser.navigate(page_url(base, pack="looks.zip", show=name))
        browser.wait_for("typeof window.zarneFirstScreenMs === 'number'", timeout=30)
        check(canvas_becomes(browser, pixels), f"{name}: the canvas equals its PNG pixel for pixel")
        size = browser.evaluate("(() => { const c = document.getElementById('screen'); "
                                "const r = c.getBoundingClientRect(); "
                                "return [c.width, c.height, r.width, r.height]; })()")
        check(size[:2] == [width, height], f"{name}: a canvas of {size[0]}x{size[1]}")
        check(abs(size[2] / width - size[3] / height) < 0.01,
              f"{name}: square pixels ({size[2]}x{size[3]} on the page)")
        press(browser, " ", "Space", 32)
        browser.wait_for("window.zarneState.phase === 'ended'", timeout=10)
        check(browser.evaluate("window.zarneState.exitCode") == 0,
              f"{name}: a key ends the show with exit code 0")


def canvas_placement(browser):
    return browser.evaluate("""(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const k = document.getElementById('keypad');
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                width: innerWidth, height: innerHeight, keypad: !k.hidden,
                keypadBottom: k.getBoundingClientRect().bottom,
                smooth: document.getElementById('screen').classList.contains('smooth')};
    })()""")


def tap(browser, selector):
    point = browser.evaluate(f"(() => {{ const r = document.querySelector({selector!r})"
                             ".getBoundingClientRect(); return [r.x + r.width / 2, "
                             "r.y + r.height / 2]; })()")
    points = [{"x": point[0], "y": point[1]}]
    browser.call("Input.dispatchTouchEvent", session=True, type="touchStart", touchPoints=points)
    browser.call("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])


def test_small_screens(browser, base, zarneview, work):
    """In a 600x400 window and on a 360x640 phone the whole canvas is in view, scaled down
    and smoothed; the phone gets on-screen keys, which type as the keyboard does."""
    keyed = png_pixels(zarneview, work, "keyed", "wait:1500 down down pgup snap")
    browsed = png_pixels(zarneview, work, "browsed", "wait:1500 down down snap")
    cases = [("a 600x400 window", 600, 400, False), ("a 360x640 phone", 360, 640, True)]
    for what, width, height, touch in cases:
        browser.call("Emulation.setDeviceMetricsOverride", session=True, width=width,
                     height=height, deviceScaleFactor=1, mobile=touch)
        browser.call("Emulation.setTouchEmulationEnabled", session=True, enabled=touch,
                     maxTouchPoints=1)
        browser.navigate(page_url(base, pack="quiet.zip"))
        browser.wait_for("typeof window.zarneFirstScreenMs === 'number'", timeout=30)
        time.sleep(2.0)
        place = canvas_placement(browser)
        inside = (place["left"] >= 0 and place["top"] >= 0 and place["right"] <= place["width"]
                  and place["bottom"] <= place["height"])
        check(inside and place["smooth"], f"{what}: the whole canvas in view, smoothed ({place})")
        check(place["keypad"] == touch and (not touch or place["keypadBottom"] <= place["height"]),
              f"{what}: on-screen keys {'shown, in view' if touch else 'not shown'}")
        if not touch:
            continue
        for _ in range(2):
            tap(browser, "#keypad [data-key=ArrowDown]")
            time.sleep(0.2)
        tap(browser, "#keypad [data-key=PageUp]")
        check(canvas_becomes(browser, keyed), f"{what}: Down, Down and PgUp tapped look as typed")
        tap(browser, "#keypad [data-key=Escape]")
        check(canvas_becomes(browser, browsed), f"{what}: Esc tapped leaves the view only")
        tap(browser, "#keypad [data-key=Escape]")
        state = browser.wait_for("window.zarneState.phase === 'ended' && window.zarneState",
                                 timeout=30)
        check(state["exitCode"] == 0, f"{what}: a second Esc tapped ends the viewer ({state})")
    browser.call("Emulation.clearDeviceMetricsOverride", session=True)
    browser.call("Emulation.setTouchEmulationEnabled", session=True, enabled=False)


def test_messages(browser, base):
    cases = [
        ("truncated.zip", "error", None, "damaged"),
        ("corrupt.zip", "error", None, "damaged"),
        ("nodat.zip", "ended", 1, "ZARNE.DAT not found!"),
        ("missing.zip", "error", None, "HTTP 404"),
        ("../quiet.zip", "error", None, "not the name of a ZIP"),
        ("large.zip", "error", None, "more than the viewer reads out of one"),
    ]
    for pack, phase, code, text in cases:
        browser.navigate(page_url(base, pack=pack))
        state = browser.wait_for("['error', 'ended'].includes(window.zarneState.phase) && "
                                 "window.zarneState", timeout=30)
        shown = browser.evaluate("document.getElementById('notice').textContent")
        check(state["phase"] == phase and (code is None or state["exitCode"] == code)
              and text in shown, f"{pack}: {phase}, {text!r} on the page ({shown!r})")
        if phase == "ended":
            again = browser.evaluate("!!document.querySelector('#notice button')")
            check(again, f"{pack}: the page offers to start again")


def test_missing_browser_feature(browser, base):
    """A browser without DecompressionStream is told what it lacks."""
    script = browser.call("Page.addScriptToEvaluateOnNewDocument", session=True,
                          source="delete window.DecompressionStream;")["identifier"]
    browser.navigate(page_url(base))
    state = browser.wait_for("window.zarneState.phase === 'error' && window.zarneState",
                             timeout=30)
    browser.call("Page.removeScriptToEvaluateOnNewDocument", session=True, identifier=script)
    check("lacks what the viewer needs: DecompressionStream" in state["error"],
          f"without DecompressionStream the page says so ({state['error']!r})")


def test_picker_after_damage(browser, base, work):
    """After a damaged ZIP the page still takes a pack from its file picker."""
    browser.navigate(page_url(base, pack="truncated.zip"))
    browser.wait_for("window.zarneState.phase === 'error'", timeout=30)
    root = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", session=True, nodeId=root,
                          selector="#picker")["nodeId"]
    browser.call("DOM.setFileInputFiles", session=True, nodeId=picker,
                 files=[str(work / "site" / "nodat.zip")])
    state = browser.wait_for("window.zarneState.phase === 'ended' && window.zarneState",
                             timeout=30)
    check(state["exitCode"] == 1 and "ZARNE.DAT not found!" in state["message"],
          f"a ZIP chosen after a damaged one runs ({state})")


def big_zip(path, entries, entry_bytes):
    """A ZIP of random (incompressible) root files, stored and deflated in turn, and an empty
    ZARNE.TRN (a pack without ZARNE.DAT, which stops, not art as found); returns the bytes
    it reads out."""
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("ZARNE.TRN", b"")
        for number in range(entries):
            method = zipfile.ZIP_DEFLATED if number % 2 else zipfile.ZIP_STORED
            archive.writestr(zipfile.ZipInfo(f"BIG{number}.BIN"), os.urandom(entry_bytes),
                             compress_type=method, compresslevel=1)
    return entries * entry_bytes


def unpack_memory(browser, start_run):
    """How far the browser's memory rose while `start_run()` unpacked a pack and the
    program ran on it (to its end: these packs have no ZARNE.DAT)."""
    def unpack():
        start_run()
        browser.wait_for("window.zarneState.phase === 'unpacking'", timeout=30)
        browser.wait_for("window.zarneState.phase === 'ended' || window.zarneState.phase === 'error'",
                         timeout=120)
    return browser.peak_memory_growth(unpack)


# The most that the page may hold while it unpacks: what it reads out and a quarter more,
# and room for the garbage that waits for the collector (some 100 MiB whatever the size).
UNPACK_MEMORY_SHARE = 1.25
UNPACK_MEMORY_SLACK = 128 << 20


def test_unpack_memory(browser, base, work):
    """A ZIP of 384 MiB, half of it deflated: the page's peak stays near what it reads out,
    whether the ZIP was fetched (run again from its end notice) or chosen as a file."""
    read_out = big_zip(work / "site" / "big.zip", 8, 48 << 20)
    limit = read_out * UNPACK_MEMORY_SHARE + UNPACK_MEMORY_SLACK
    browser.navigate(page_url(base, pack="big.zip"))
    browser.wait_for("window.zarneState.phase === 'ended'", timeout=120)
    fetched = unpack_memory(browser, lambda: browser.evaluate(
        "document.querySelector('#notice button').click()"))
    document = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", session=True, nodeId=document,
                          selector="#picker")["nodeId"]
    chosen = unpack_memory(browser, lambda: browser.call(
        "DOM.setFileInputFiles", session=True, nodeId=picker, files=[str(work / "site" / "big.zip")]))
    state = browser.evaluate("window.zarneState")
    check(state["phase"] == "ended" and state["exitCode"] == 1, f"the big ZIP unpacked ({state})")
    for how, growth in (("fetched", fetched), ("chosen", chosen)):
        check(growth <= limit, f"unpacking {read_out >> 20} MiB {how}: the browser grew by "
                               f"{growth >> 20} MiB (at most {int(limit) >> 20} MiB)")
    (work / "site" / "big.zip").unlink()


def test_idle_cpu(browser, base):
    browser.navigate(page_url(base, pack="quiet.zip"))
    browser.wait_for("typeof window.zarneFirstScreenMs === 'number'", timeout=30)
    time.sleep(2.0)  # past the opening flash
    before, started = browser.metrics()["TaskDuration"], time.monotonic()
    time.sleep(3.0)
    share = (browser.metrics()["TaskDuration"] - before) / (time.monotonic() - started)
    check(share < IDLE_CPU_LIMIT, f"idle CPU of the tab {share:.4f} of a core "
                                  f"(limit {IDLE_CPU_LIMIT})")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    web, zarneview, zarnepack, demo_pack = (pathlib.Path(a).resolve() for a in sys.argv[1:])
    chromium = page_driver.find_chromium()
    if chromium is None or not (web / "zarneview.wasm").exists():
        print("skipped: needs chromium and the web build (make web)")
        return 77
    with tempfile.TemporaryDirectory(prefix="zarne-web-test-") as temp:
        work = pathlib.Path(temp)
        shutil.copytree(web, work / "site")
        make_packs(work, zarnepack, demo_pack)
        with page_driver.serve(work / "site") as base, page_driver.Browser(chromium) as browser:
            test_pixels(browser, base, zarneview, work)
            test_made_pack(browser, base, zarneview, work)
            test_typed_keys(browser, base, zarneview, work)
            test_break_in_waits(browser, base, work)
            test_look_back_keys(browser, base, zarneview, work)
            test_piece_looks(browser, base, zarneview, work)
            test_small_screens(browser, base, zarneview, work)
            test_messages(browser, base)
            test_picker_after_damage(browser, base, work)
            test_missing_browser_feature(browser, base)
            test_idle_cpu(browser, base)
            test_unpack_memory(browser, base, work)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
