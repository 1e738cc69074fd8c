#!/usr/bin/env python3
"""How much the web page holds while it unpacks a large ZIP: the growth of the browser's
peak memory (its processes' peak resident sizes, page_driver.peak_memory_growth) as a share
of the bytes read out, for a ZIP of random root files at the limits (8 entries of 125 MiB,
stored and deflated in turn), fetched (run again from the end notice) and chosen as a file.
With OTHER_WEB_DIR, that page (an older build) is measured too, runs alternating (A B A B);
medians of RUNS runs.

    web_zip_memory.py WEB_DIR [RUNS] [OTHER_WEB_DIR]
"""
import pathlib
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import page_driver  # noqa: E402
import web_page_test  # noqa: E402

ENTRIES = 8
ENTRY_BYTES = 125 << 20


def measure(browser, base, zip_path):
    """(fetched, chosen) growth in bytes for one page."""
    browser.navigate(web_page_test.page_url(base, pack=zip_path.name))
    browser.wait_for("window.zarneState.phase === 'ended'", timeout=300)
    fetched = web_page_test.unpack_memory(browser, lambda: browser.evaluate(
        "document.querySelector('#notice button').click()"))
    document = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", session=True, nodeId=document,
                          selector="#picker")["nodeId"]
    chosen = web_page_test.unpack_memory(browser, lambda: browser.call(
        "DOM.setFileInputFiles", session=True, nodeId=picker, files=[str(zip_path)]))
    return fetched, chosen


def main():
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    pages = {"this page": pathlib.Path(sys.argv[1]).resolve()}
    runs = int(sys.argv[2]) if len(sys.argv) >= 3 else 3
    if len(sys.argv) == 4:
        pages["other page"] = pathlib.Path(sys.argv[3]).resolve()
    chromium = page_driver.find_chromium()
    if chromium is None:
        print("web_zip_memory.py: needs chromium", file=sys.stderr)
        return 1
    figures = {name: {"fetched": [], "chosen": []} for name in pages}
    with tempfile.TemporaryDirectory(prefix="zarne-web-memory-") as temp:
        work = pathlib.Path(temp)
        zip_path = work / "big.zip"
        read_out = web_page_test.big_zip(zip_path, ENTRIES, ENTRY_BYTES)
        for name, directory in pages.items():
            shutil.copytree(directory, work / name)
            shutil.copy(zip_path, work / name / zip_path.name)
        for _ in range(runs):
            for name in pages:
                with page_driver.serve(work / name) as base, page_driver.Browser(chromium) as browser:
                    fetched, chosen = measure(browser, base, work / name / zip_path.name)
                figures[name]["fetched"].append(fetched / read_out)
                figures[name]["chosen"].append(chosen / read_out)
    print(f"a ZIP reading out {read_out >> 20} MiB ({ENTRIES} entries, stored and deflated), "
          f"the browser's peak growth as a share of it, medians of {runs}:")
    for name, ways in figures.items():
        print(f"  {name}: fetched {statistics.median(ways['fetched']):.2f}, "
              f"chosen {statistics.median(ways['chosen']):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
