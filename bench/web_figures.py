#!/usr/bin/env python3
"""Figures of the viewer's web page in headless Chromium: the size of the program (wasm and
its script), the time from the page's load to the first screen on the demo pack against a
minimal page that loads a wasm of the same size and draws one canvas (bench/web_anchor.html,
which loads the viewer's own zarneview.wasm; goal within 2x), and the tab's CPU while the
program waits for keys, with the demo's scrolling news and with an empty news text, against
an idle page that runs no program. Loads alternate between the cases (A B C A B C ...);
medians of RUNS loads each, and of the first screen the ratio of each round's pair, median
and min-max.

    web_figures.py WEB_DIR ZARNEPACK DEMO_PACK [RUNS]
"""
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import page_driver  # noqa: E402
import web_page_test  # noqa: E402

IDLE_SECONDS = 5.0
ANCHOR = pathlib.Path(__file__).resolve().parent / "web_anchor.html"
FIRST_SCREEN = "typeof window.zarneFirstScreenMs === 'number' && window.zarneFirstScreenMs"


def first_screen_ms(browser, base, pack):
    browser.navigate(f"{base}?pack={pack}")
    return browser.wait_for(FIRST_SCREEN, timeout=30)


def anchor_ms(browser, base):
    browser.navigate(f"{base}anchor.html")
    return browser.wait_for(f"window.zarneAnchorError || ({FIRST_SCREEN})", timeout=30)


def idle_share(browser):
    time.sleep(2.0)  # past the opening flash
    before, started = browser.metrics()["TaskDuration"], time.monotonic()
    time.sleep(IDLE_SECONDS)
    return (browser.metrics()["TaskDuration"] - before) / (time.monotonic() - started)


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    web, zarnepack, demo_pack = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 5
    chromium = page_driver.find_chromium()
    if chromium is None or not (web / "zarneview.wasm").exists():
        print("web_figures.py: needs chromium and the web build (make web)", file=sys.stderr)
        return 1
    print(f"zarneview.wasm {(web / 'zarneview.wasm').stat().st_size} bytes, "
          f"zarneview.js {(web / 'zarneview.js').stat().st_size} bytes, "
          f"demo.zip {(web / 'demo.zip').stat().st_size} bytes")
    first, anchor, idle = [], [], {"demo.zip": [], "quiet.zip": [], "no program": []}
    with tempfile.TemporaryDirectory(prefix="zarne-web-bench-") as temp:
        work = pathlib.Path(temp)
        shutil.copytree(web, work / "site")
        shutil.copy(ANCHOR, work / "site" / "anchor.html")
        web_page_test.make_packs(work, zarnepack, demo_pack)
        with page_driver.serve(work / "site") as base, page_driver.Browser(chromium) as browser:
            for _ in range(runs):
                anchor.append(anchor_ms(browser, base))
                if isinstance(anchor[-1], str):
                    print(f"web_figures.py: the anchor page failed: {anchor[-1]}", file=sys.stderr)
                    return 1
                first.append(first_screen_ms(browser, base, "demo.zip"))
                idle["demo.zip"].append(idle_share(browser))
                first_screen_ms(browser, base, "quiet.zip")
                idle["quiet.zip"].append(idle_share(browser))
                browser.navigate(f"{base}?pack=missing.zip")  # the page, no program
                browser.wait_for("window.zarneState.phase === 'error'")
                idle["no program"].append(idle_share(browser))
    ratios = [page / least for page, least in zip(first, anchor)]
    print(f"page load to first screen, demo pack: median {statistics.median(first):.0f} ms "
          f"(of {runs}: {', '.join(f'{v:.0f}' for v in first)})")
    print(f"the anchor (a wasm of the same size, one canvas): median "
          f"{statistics.median(anchor):.0f} ms (of {runs}: {', '.join(f'{v:.0f}' for v in anchor)})")
    print(f"first screen / anchor: x{statistics.median(ratios):.2f} "
          f"({min(ratios):.2f}-{max(ratios):.2f}) (goal 2)")
    for case, shares in idle.items():
        print(f"tab CPU waiting for keys, {case}: median {statistics.median(shares) * 100:.2f} % "
              f"of a core (of {runs}, {IDLE_SECONDS:.0f} s each)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
