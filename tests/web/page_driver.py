"""Headless Chromium driven over its DevTools protocol (through --remote-debugging-pipe, so
nothing but the standard library is needed), and a local web server on 127.0.0.1: what the
web page's tests and figures share."""
import base64
import contextlib
import fcntl
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib


def find_chromium():
    """The browser: $CHROMIUM, else chromium or chromium-browser on the PATH."""
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(directory):
    """Serves `directory` on 127.0.0.1 at a free port; yields the base address."""
    handler = functools.partial(_QuietHandler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


class Browser:
    """One headless Chromium with one page, spoken to over the DevTools pipe."""

    def __init__(self, chromium, width=1600, height=1000):
        self._profile = tempfile.mkdtemp(prefix="zarne-chromium-")
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        # The browser reads commands on fd 3 and writes answers on fd 4.
        high_read = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 100)
        high_write = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 100)

        def place_pipes():
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)

        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--remote-debugging-pipe", f"--user-data-dir={self._profile}",
                f"--window-size={width},{height}", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root without it
        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=place_pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in (to_browser_read, from_browser_write, high_read, high_write):
            os.close(fd)
        self._out = os.fdopen(to_browser_write, "wb", buffering=0)
        self._in = os.fdopen(from_browser_read, "rb", buffering=0)
        self._buffer = b""
        self._next_id = 0
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Performance.enable", session=True)
        self.call("Runtime.enable", session=True)

    def _message(self):
        while b"\0" not in self._buffer:
            chunk = self._in.read(1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its DevTools pipe")
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=False, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self._out.write(json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})

    def navigate(self, url):
        """Opens `url` on a blank page, so that nothing read next comes from the page before."""
        self.call("Page.navigate", session=True, url="about:blank")
        self.wait_for("location.href === 'about:blank' && document.readyState === 'complete'")
        self.call("Page.navigate", session=True, url=url)
        self.wait_for("location.href !== 'about:blank'")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30.0):
        """Polls until `expression` is truthy; returns its value."""
        end = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is between documents
            if value:
                return value
            if time.monotonic() > end:
                raise TimeoutError(f"waited {timeout} s for {expression}")
            time.sleep(0.05)

    def metrics(self):
        answer = self.call("Performance.getMetrics", session=True)["metrics"]
        return {m["name"]: m["value"] for m in answer}

    def peak_memory_growth(self, action):
        """Runs `action()` and returns how far the browser's processes' memory rose at its
        peak: the sum over the processes of the peak resident size (VmHWM, reset first)
        less the resident size before; garbage is collected first. An upper bound of the
        peak of their sum."""
        self.call("HeapProfiler.collectGarbage", session=True)
        time.sleep(0.5)
        before = {}
        for pid in process_tree(self.process.pid):
            with contextlib.suppress(OSError):
                with open(f"/proc/{pid}/clear_refs", "w") as clear:
                    clear.write("5")  # the peak resident size starts again from now
                before[pid] = _memory(pid)[0]
        action()
        growth = 0
        for pid in process_tree(self.process.pid):
            growth += max(0, _memory(pid)[1] - before.get(pid, 0))
        return growth

    def close(self):
        with contextlib.suppress(Exception):
            self.call("Browser.close")
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._out.close()
        self._in.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def process_tree(root):
    """The process `root` and all its descendants, as /proc shows them."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        with contextlib.suppress(OSError, IndexError, ValueError):
            with open(f"/proc/{name}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def _memory(pid):
    """(resident, peak resident) bytes of a process; zeros once it is gone."""
    sizes = {"VmRSS": 0, "VmHWM": 0}
    with contextlib.suppress(OSError):
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in sizes:
                    sizes[key] = int(value.split()[0]) * 1024
    return sizes["VmRSS"], sizes["VmHWM"]


def snaps(browser):
    """The page's snaps so far, each RGB bytes of 720x400."""
    return [base64.b64decode(s) for s in browser.evaluate("window.zarneSnaps")]


def _unfilter(raw, height, stride, unit):
    """The rows of a PNG's image data with their filters undone."""
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - unit] if x >= unit else 0
            up = previous[x]
            corner = previous[x - unit] if x >= unit else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows


def read_png_rgb(path):
    """The pixels of a non-interlaced PNG in 8-bit RGB or RGBA, or indexed (1, 2, 4 or 8
    bits), as RGB bytes: (width, height, bytes)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header, palette = 8, b"", None, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4, 3: 1}.get(colour)
    if channels is None or interlace != 0 or (colour != 3 and depth != 8):
        raise ValueError(f"{path}: only RGB, RGBA or indexed, not interlaced")
    bits = channels * depth
    rows = _unfilter(zlib.decompress(idat), height, (width * bits + 7) // 8, max(1, bits // 8))
    out = bytearray()
    for row in rows:
        if colour == 3:
            per_byte = 8 // depth
            for x in range(width):
                byte = row[x // per_byte]
                index = (byte >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                out += palette[index * 3:index * 3 + 3]
        elif channels == 4:
            out += b"".join(row[i:i + 3] for i in range(0, len(row), 4))
        else:
            out += row
    return width, height, bytes(out)
