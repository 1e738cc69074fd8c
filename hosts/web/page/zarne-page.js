// The page around the viewer: checks what the browser offers, reads the pack (the ZIP the
// address names, one dropped on the page or one chosen), unpacks it into a directory of
// the program's in-memory file system, runs the viewer there and shows how it ended. The
// program calls back through Module.zarnePage: a picture for the canvas, a wait for keys
// or time, the snaps of a key script.
//
// The address: ?pack=NAME.zip (a ZIP beside the page; default the demo pack), scale=N
// (1-16; default the largest whole factor that fits, or below 1x the size that fits),
// keys=SCRIPT (the headless host's key tokens, typed as the page starts), keypad=1 or 0
// (the on-screen keys shown or not; default shown on a touch screen), show=NAME (a file of
// that pack shown alone, as --show shows it, in place of the viewer).
"use strict";

(function () {
  const kMaxScale = 16;
  const kMinScale = 0.1;  // a window too small for even this scrolls
  // The on-screen keys that repeat while held, as the keyboard's do.
  const kRepeatingKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
                                  "PageUp", "PageDown"]);
  const kRepeatDelayMs = 400;
  const kRepeatEveryMs = 80;
  // The wheel's movement that makes one notch, in CSS pixels (a line is about 33).
  const kWheelNotchPixels = 100;
  const kDemoPack = "demo.zip";

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const notice = document.getElementById("notice");
  const status = document.getElementById("status");
  const stage = document.getElementById("stage");
  const screenBox = document.getElementById("screen-box");
  const keypad = document.getElementById("keypad");
  const keypadToggle = document.getElementById("keypad-toggle");

  // What a watcher (a test, a benchmark) reads of the page.
  window.zarneSnaps = [];
  window.zarneState = { phase: "loading", exitCode: null, message: "", error: "" };
  window.zarneFirstScreenMs = null;

  let imageData = null;
  let pixelWords = null;  // imageData's pixels, a word each
  let wake = null;
  let running = false;
  let runs = 0;
  // A pack is {name, blob}: its ZIP as a Blob (a File chosen or dropped, or a download),
  // which zip-reader.js reads a part at a time, so that the ZIP is never held in the page.
  let lastPack = null;
  let lastShow = "";  // the file of lastPack shown alone, or "" for the viewer
  let nextPack = null;  // a pack chosen while the viewer runs: started once it has ended
  let programReady = false;

  function showNotice(text, kind, detail) {
    notice.hidden = false;
    notice.className = kind;
    notice.textContent = text;
    if (detail) {
      const pre = document.createElement("pre");
      pre.textContent = detail;
      notice.appendChild(pre);
    }
  }

  function fail(text) {
    window.zarneState.phase = "error";
    window.zarneState.error = text;
    status.textContent = "";
    showNotice(text, "", programReady ? "Drop a pack's ZIP on the page, or open one, to show it." : "");
  }

  // --- what the browser must have
  function missingFeatures() {
    const missing = [];
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
      missing.push("WebAssembly");
    }
    let inflates = false;
    try {
      inflates = typeof DecompressionStream === "function" && !!new DecompressionStream("deflate-raw");
    } catch (_) {
      inflates = false;
    }
    if (!inflates) missing.push("DecompressionStream with \"deflate-raw\" (to unpack ZIP files)");
    return missing;
  }

  // --- the canvas's size: whole factors where the screen fits at 1x or more, so that every
  // VGA pixel is a square; in a smaller window (a phone) the size that fits, smoothed
  function requestedScale() {
    if (!params.has("scale")) return null;
    const text = params.get("scale");
    const scale = /^[0-9]{1,2}$/.test(text) ? Number(text) : NaN;
    return scale >= 1 && scale <= kMaxScale ? scale : null;
  }

  function fittingScale(width, height) {
    const fit = Math.min(width / canvas.width, height / canvas.height);
    if (fit < 1) return Math.max(kMinScale, fit);
    return Math.min(kMaxScale, Math.floor(fit));
  }

  function layout() {
    const keys = keypad.hidden ? 0 : keypad.offsetHeight;
    let scale;
    if (document.fullscreenElement === screenBox) {
      scale = fittingScale(screen.width, screen.height - keys);
    } else {
      const bar = document.getElementById("bar").offsetHeight;
      // The width without a scroll bar's; the keys and the bar below the canvas.
      scale = requestedScale() ||
              fittingScale(document.documentElement.clientWidth, window.innerHeight - bar - keys);
    }
    canvas.style.width = `${Math.floor(canvas.width * scale)}px`;
    canvas.style.height = `${Math.floor(canvas.height * scale)}px`;
    canvas.classList.toggle("smooth", scale !== Math.floor(scale));
  }

  // The canvas's own pixels, as RGB in base64.
  function canvasRgb() {
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(canvas.width * canvas.height * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
      rgb[o] = rgba[i];
      rgb[o + 1] = rgba[i + 1];
      rgb[o + 2] = rgba[i + 2];
    }
    let text = "";
    for (let at = 0; at < rgb.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, rgb.subarray(at, at + 0x8000));
    }
    return btoa(text);
  }
  window.zarneCanvasRgb = canvasRgb;

  // --- the program's side (hosts/web/page_bridge.cpp)
  const page = {
    // The rows from firstRow up to endRow are new; the canvas keeps the others. A picture
    // of another size (a piece shown in its own font or 8-pixel letters) resizes the canvas.
    showPicture(rgb, width, height, firstRow, endRow) {
      if (imageData === null || imageData.width !== width || imageData.height !== height) {
        imageData = context.createImageData(width, height);
        pixelWords = new Uint32Array(imageData.data.buffer);
      }
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        layout();
      }
      // A pixel a store: opaque RGBA as one word in the machine's (little-endian) order.
      const out = pixelWords;
      for (let i = firstRow * width * 3, o = firstRow * width; i < endRow * width * 3; i += 3, ++o) {
        out[o] = 0xff000000 | (rgb[i + 2] << 16) | (rgb[i + 1] << 8) | rgb[i];
      }
      context.putImageData(imageData, 0, 0, 0, firstRow, width, endRow - firstRow);
      if (window.zarneFirstScreenMs === null) window.zarneFirstScreenMs = performance.now();
    },
    waitForInput(timeoutMs) {
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
      });
    },
    postSnap() {
      window.zarneSnaps.push(canvasRgb());
    },
    postScriptEnd() {
      window.zarneState.scriptDone = true;
    },
  };

  // One key event to the program. The export is called directly: while the program is put
  // aside in a wait, ccall would defer a call until the program's end.
  function noteKey(key, code, alt, ctrl, shift) {
    const strings = [key, code].map(heapString);
    try {
      return Module._zarne_web_key(strings[0], strings[1], alt ? 1 : 0, ctrl ? 1 : 0,
                                   shift ? 1 : 0) !== 0;
    } finally {
      strings.forEach((pointer) => Module._free(pointer));
    }
  }

  // --- keys: those the program takes are kept from the browser (F1 and F2 always)
  function onKeyDown(event) {
    if (event.key === "F1" || event.key === "F2") event.preventDefault();
    if (!running || event.isComposing) return;
    const alt = event.altKey && !event.getModifierState("AltGraph");
    if (noteKey(event.key, event.code, alt, event.ctrlKey, event.shiftKey)) {
      event.preventDefault();
      if (wake !== null) wake();
    }
  }

  function sendBreak() {
    noteKey("c", "KeyC", false, true, false);
    if (wake !== null) wake();
  }

  // --- the wheel over the canvas looks back, a notch at a time, as in the window
  let wheelPixels = 0;
  function onWheel(event) {
    if (!running) return;
    event.preventDefault();
    const line = 33;
    const page = 400;
    wheelPixels += event.deltaY * (event.deltaMode === 1 ? line : event.deltaMode === 2 ? page : 1);
    while (Math.abs(wheelPixels) >= kWheelNotchPixels) {
      const up = wheelPixels < 0;
      wheelPixels += up ? kWheelNotchPixels : -kWheelNotchPixels;
      Module._zarne_web_wheel(up ? 1 : 0);
    }
    if (wake !== null) wake();
  }

  // --- the on-screen keys: each sends what the keyboard's key of its name sends
  let repeat = null;
  function stopRepeat() {
    if (repeat === null) return;
    clearTimeout(repeat.timer);
    repeat.button.classList.remove("down");
    repeat = null;
  }

  function pressPadKey(button) {
    const key = button.dataset.key;
    if (running && noteKey(key, button.dataset.code || key, false, false, false) && wake !== null) {
      wake();
    }
  }

  function onPadDown(event) {
    const button = event.target.closest("button[data-key]");
    if (!button) return;
    event.preventDefault();  // no focus moved, no text selected, no double-tap zoom
    stopRepeat();
    pressPadKey(button);
    if (!kRepeatingKeys.has(button.dataset.key)) return;
    button.classList.add("down");
    const again = () => {
      pressPadKey(button);
      repeat.timer = setTimeout(again, kRepeatEveryMs);
    };
    repeat = { button, timer: setTimeout(again, kRepeatDelayMs) };
  }

  function showKeypad(shown) {
    keypad.hidden = !shown;
    keypadToggle.setAttribute("aria-pressed", shown ? "true" : "false");
    layout();
  }

  function keypadAtStart() {
    if (params.get("keypad") === "1") return true;
    if (params.get("keypad") === "0") return false;
    return navigator.maxTouchPoints > 0 || matchMedia("(any-pointer: coarse)").matches;
  }

  // --- the pack
  function packFromAddress() {
    const name = params.get("pack") || kDemoPack;
    // Only a ZIP beside the page: a plain file name, no path, no other site.
    if (!/^[A-Za-z0-9][A-Za-z0-9._-]*\.zip$/i.test(name)) {
      throw new Error(`pack=${name} is not the name of a ZIP file beside this page ` +
                      "(letters, digits, '.', '_' and '-', ending in .zip)");
    }
    return name;
  }

  // The ZIP beside the page, as a Blob: the browser keeps a large one on disk.
  async function fetchPack(name) {
    let response;
    try {
      response = await fetch(name, { credentials: "same-origin" });
    } catch (error) {
      throw new Error(`${name} could not be fetched: ${error.message}`);
    }
    if (!response.ok) throw new Error(`${name} could not be fetched (HTTP ${response.status})`);
    try {
      return await response.blob();
    } catch (error) {
      throw new Error(`${name} could not be fetched: ${error.message}`);
    }
  }

  // Reads the pack's files out of its ZIP: [name, bytes] in the archive's order, each
  // array the file's own. The page's first pack is read so while the program loads.
  async function readPack(name, blob) {
    const files = [];
    try {
      await ZarneZip.readZip(blob, (file, bytes) => {
        files.push([file, bytes]);
      });
    } catch (error) {
      if (error instanceof ZarneZip.ZipError) throw new Error(`${name}: ${error.message}.`);
      throw error;
    }
    return files;
  }

  // Puts the files into a fresh directory of the in-memory file system, their bytes owned
  // by the file system (no copy), so that the page holds little more than the files;
  // returns its path and its files' names in the archive's order.
  function install(files) {
    const directory = `/packs/run-${++runs}`;
    FS.mkdirTree(directory);
    try {
      for (const [file, bytes] of files) FS.writeFile(`${directory}/${file}`, bytes, { canOwn: true });
    } catch (error) {
      removeTree(directory);
      throw error;
    }
    return { directory, order: files.map(([file]) => file) };
  }

  // Text for the program in its own memory, which the caller frees: a long string would
  // not fit on the stack, where ccall puts its "string" arguments.
  function heapString(text) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const pointer = Module._malloc(size);
    Module.stringToUTF8(text, pointer, size);
    return pointer;
  }

  // The pack's files are dropped once its run has ended: a new run unpacks afresh.
  function removeTree(directory) {
    for (const name of FS.readdir(directory)) {
      if (name !== "." && name !== "..") FS.unlink(`${directory}/${name}`);
    }
    FS.rmdir(directory);
  }

  // Runs the viewer on the pack; `read` is its files where they are being read already.
  async function run(pack, keys, show = "", read = null) {
    const name = pack.name;
    notice.hidden = true;
    window.zarneState = { phase: "unpacking", exitCode: null, message: "", error: "" };
    status.textContent = `${name}: unpacking…`;
    let directory;
    let order;
    try {
      ({ directory, order } = install(await (read || readPack(name, pack.blob))));
    } catch (error) {
      fail(error.message);
      return;
    }
    lastPack = pack;
    lastShow = show;
    running = true;
    window.zarneState.phase = "running";
    status.textContent = name;
    canvas.focus();
    // The drive lists the directory in the ZIP's order, one name a line (a name with a
    // line break in it is one no DOS program sees).
    const orderText = heapString(order.join("\n"));
    let code;
    try {
      code = await Module.ccall("zarne_web_run", "number",
                                ["string", "string", "number", "string", "string"],
                                [directory, keys, orderText, name, show], { async: true });
    } finally {
      Module._free(orderText);
    }
    removeTree(directory);
    running = false;
    const message = Module.ccall("zarne_web_end_message", "string", [], []);
    window.zarneState = { phase: "ended", exitCode: code, message, error: "" };
    if (nextPack !== null) {
      const pending = nextPack;
      nextPack = null;
      run(pending, "");
      return;
    }
    ended(code, message);
  }

  function ended(code, message) {
    status.textContent = "";
    showNotice(`The viewer ended with exit code ${code}.`, "ended", message.trim());
    const again = document.createElement("button");
    again.type = "button";
    again.textContent = "Start again";
    again.addEventListener("click", () => run(lastPack, "", lastShow));
    notice.appendChild(again);
    again.focus();
  }

  // A pack dropped or chosen: it replaces the running one (which ends as at Ctrl-Break).
  function openLocalPack(file) {
    if (!programReady) return;  // the program is still loading, or failed to
    if (running) {
      nextPack = { name: file.name, blob: file };
      sendBreak();
    } else {
      run({ name: file.name, blob: file }, "");
    }
  }

  function wirePage() {
    document.addEventListener("keydown", onKeyDown);
    canvas.addEventListener("wheel", onWheel, { passive: false });
    keypad.addEventListener("pointerdown", onPadDown);
    for (const end of ["pointerup", "pointercancel", "pointerout"]) {
      keypad.addEventListener(end, stopRepeat);
    }
    keypad.addEventListener("contextmenu", (event) => event.preventDefault());
    keypadToggle.addEventListener("click", () => showKeypad(keypad.hidden));
    window.addEventListener("resize", layout);
    // The bar and the keys take their height once their font is there and as they wrap.
    if (typeof ResizeObserver === "function") {
      const observer = new ResizeObserver(() => layout());
      observer.observe(document.getElementById("bar"));
      observer.observe(keypad);
    }
    document.addEventListener("fullscreenchange", layout);
    document.getElementById("fullscreen").addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else screenBox.requestFullscreen().catch((error) => fail(`Full screen refused: ${error.message}`));
    });
    document.getElementById("picker").addEventListener("change", (event) => {
      if (event.target.files.length > 0) openLocalPack(event.target.files[0]);
      event.target.value = "";
    });
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dropping");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dropping");
      const file = event.dataTransfer.files[0];
      if (file) openLocalPack(file);
    });
  }

  // The page takes dropped and chosen packs from the start, also after a pack that failed.
  async function start() {
    const missing = missingFeatures();
    if (missing.length > 0) {
      showKeypad(keypadAtStart());
      fail(`This browser lacks what the viewer needs: ${missing.join(", ")}. ` +
           "A current Firefox, Chromium or Safari has it.");
      return;
    }
    // The program and the pack are asked for first, so that they load while the page is
    // laid out; the pack's files are read out of the ZIP while the program loads.
    const program = loadProgram(compileProgram());
    let pack;
    try {
      const name = packFromAddress();
      pack = fetchPack(name).then((blob) => ({ name, blob }));
    } catch (error) {
      pack = Promise.reject(error);
    }
    pack.catch(() => {});  // its failure is shown once the program is there
    const read = pack.then((fetched) => readPack(fetched.name, fetched.blob));
    read.catch(() => {});
    if (requestedScale() === 1) stage.classList.add("top-left");
    showKeypad(keypadAtStart());
    wirePage();
    try {
      await program;
    } catch (error) {
      fail(error.message);
      return;
    }
    programReady = true;
    let first;
    try {
      first = await pack;
    } catch (error) {
      fail(error.message);
      return;
    }
    run(first, params.get("keys") || "", params.get("show") || "", read);
  }

  // The program's code, fetched and compiled from the page's start on, while its script,
  // the page and the pack load (index.html asks for it early too). A server that does not
  // say application/wasm gets the bytes compiled as they are.
  function compileProgram() {
    const bytes = () => fetch("zarneview.wasm", { credentials: "same-origin" });
    const whole = async () => WebAssembly.compile(await (await bytes()).arrayBuffer());
    if (typeof WebAssembly.compileStreaming !== "function") return whole();
    return WebAssembly.compileStreaming(bytes()).catch(whole);
  }

  // Loads zarneview.js and instantiates the compiled program; resolves once it can run.
  function loadProgram(code) {
    return new Promise((resolve, reject) => {
      window.Module = {
        zarnePage: page,
        onRuntimeInitialized: resolve,
        instantiateWasm(imports, receive) {
          code.then((module) => WebAssembly.instantiate(module, imports)
                                  .then((instance) => receive(instance, module)))
            .catch((error) => reject(new Error(`zarneview.wasm could not be loaded: ${error.message}`)));
          return {};
        },
        onAbort: (what) => fail(`The viewer stopped: ${what}`),
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      };
      const script = document.createElement("script");
      script.src = "zarneview.js";
      script.onerror = () => reject(new Error("zarneview.js could not be loaded"));
      document.body.appendChild(script);
    });
  }

  start();
})();
