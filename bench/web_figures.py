#!/usr/bin/env python3
"""Figures of the viewer's web page in headless Chromium: the size of the program (wasm and
its script), the time from the page's load to the first screen on the demo pack, and the
tab's CPU while the program waits for keys, with the demo's scrolling news and with an
empty news text, against an idle page that runs no program. Loads alternate between the
cases (A B C A B C ...); medians of RUNS loads each.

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


def first_screen_ms(browser, base, pack):
    browser.navigate(f"{base}?pack={pack}")
    return browser.wait_for("typeof window.zarneFirstScreenMs === 'number' && "
                            "window.zarneFirstScreenMs", timeout=30)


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
    first, idle = [], {"demo.zip": [], "quiet.zip": [], "no program": []}
    with tempfile.TemporaryDirectory(prefix="zarne-web-bench-") as temp:
        work = pathlib.Path(temp)
        shutil.copytree(web, work / "site")
        web_page_test.make_packs(work, zarnepack, demo_pack)
        with page_driver.serve(work / "site") as base, page_driver.Browser(chromium) as browser:
            for _ in range(runs):
                first.append(first_screen_ms(browser, base, "demo.zip"))
                idle["demo.zip"].append(idle_share(browser))
                first_screen_ms(browser, base, "quiet.zip")
                idle["quiet.zip"].append(idle_share(browser))
                browser.navigate(f"{base}?pack=missing.zip")  # the page, no program
                browser.wait_for("window.zarneState.phase === 'error'")
                idle["no program"].append(idle_share(browser))
    print(f"page load to first screen, demo pack: median {statistics.median(first):.0f} ms "
          f"(of {runs}: {', '.join(f'{v:.0f}' for v in first)})")
    for case, shares in idle.items():
        print(f"tab CPU waiting for keys, {case}: median {statistics.median(shares) * 100:.2f} % "
              f"of a core (of {runs}, {IDLE_SECONDS:.0f} s each)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
