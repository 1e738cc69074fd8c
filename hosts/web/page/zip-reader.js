// Reads a ZIP archive held in memory into the files of a pack, as the viewer's pack drive
// reads archives: stored and deflated entries (deflate through the browser's own
// DecompressionStream), each checked against its CRC-32; at most 256 MiB out of one entry
// and 1 GiB out of the whole archive, counted as the bytes come out, so that a compression
// bomb stops at the limit whatever its headers say. Only files count, each under the last
// part of its name; folders, links and devices are passed over, and names can reach
// nothing outside the pack. The root is the archive's root, or its one top folder when the
// root holds that folder and nothing else. A damaged, encrypted or oversized archive gives
// a ZipError whose message says so.
//
// What is held stays near what is read out: the archive is a Blob, read a part at a time
// and never held whole; an entry inflates into one array of its own size; and each entry
// goes to the caller as soon as it is read, for the caller to keep without a copy.
"use strict";

(function () {
  const kEntryLimit = 256 * 1024 * 1024;
  const kRunLimit = 1024 * 1024 * 1024;

  class ZipError extends Error {}

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  function damaged(why) {
    return new ZipError(`the ZIP is damaged (${why})`);
  }

  function pastTheEnd() {
    return damaged("a record runs past its end");
  }

  // Little-endian fields of a part of the archive that begins at its byte `base`, read at
  // their places in the archive, every read checked against the part's end.
  class Fields {
    constructor(bytes, base = 0) {
      this.bytes = bytes;
      this.base = base;
      this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    }
    check(offset, size) {
      if (offset < this.base || offset + size > this.base + this.bytes.length) throw pastTheEnd();
    }
    u16(offset) { this.check(offset, 2); return this.view.getUint16(offset - this.base, true); }
    u32(offset) { this.check(offset, 4); return this.view.getUint32(offset - this.base, true); }
    u64(offset) {
      const value = this.u32(offset) + this.u32(offset + 4) * 4294967296;
      if (!Number.isSafeInteger(value)) throw damaged("a size beyond reason");
      return value;
    }
    slice(offset, size) {
      this.check(offset, size);
      return this.bytes.subarray(offset - this.base, offset - this.base + size);
    }
  }

  function checkRange(size, offset, length) {
    if (!Number.isSafeInteger(offset) || !Number.isSafeInteger(length) || offset < 0 ||
        length < 0 || offset + length > size) {
      throw pastTheEnd();
    }
  }

  // The archive in a Blob (a File, a download's body): each part read when it is needed,
  // nothing of it held here but one window of at most kWindowBytes (the browser keeps a
  // large Blob on disk). Small entries and their headers lie in the window, so that a pack
  // of many small files is read from the Blob a window at a time, not a record at a time
  // (each read of a Blob part waits for the browser's storage).
  const kWindowBytes = 4 * 1024 * 1024;

  class BlobSource {
    constructor(blob) {
      this.blob = blob;
      this.size = blob.size;
      this.window = new Uint8Array(0);
      this.windowStart = 0;
    }
    // The bytes from `offset` on as a view of the window, reading a new window when they lie
    // outside it; null for more than a window holds.
    async windowed(offset, length) {
      checkRange(this.size, offset, length);
      if (length > kWindowBytes) return null;
      const start = offset - this.windowStart;
      if (start < 0 || start + length > this.window.length) {
        const end = Math.min(this.size, offset + kWindowBytes);
        this.window = new Uint8Array(await this.blob.slice(offset, end).arrayBuffer());
        this.windowStart = offset;
      }
      const at = offset - this.windowStart;
      return this.window.subarray(at, at + length);
    }
    // A new array of `length` bytes from `offset` on.
    async bytes(offset, length) {
      const view = await this.windowed(offset, length);
      if (view !== null) return view.slice();
      return new Uint8Array(await this.blob.slice(offset, offset + length).arrayBuffer());
    }
    // The bytes from `offset` on as a stream: out of the window where they fit in one.
    async stream(offset, length) {
      const view = await this.windowed(offset, length);
      if (view === null) return this.blob.slice(offset, offset + length).stream();
      return new ReadableStream({
        start(controller) {
          controller.enqueue(view.slice());
          controller.close();
        },
      });
    }
  }

  // The end record's place and a view of the archive's last bytes that hold it.
  async function findEndRecord(source) {
    const tailStart = Math.max(0, source.size - 22 - 65535 - 20);
    const tail = new Fields(await source.bytes(tailStart, source.size - tailStart), tailStart);
    const lowest = Math.max(0, source.size - 22 - 65535);
    for (let at = source.size - 22; at >= lowest; at--) {
      const index = at - tailStart;
      if (tail.bytes[index] === 0x50 && tail.bytes[index + 1] === 0x4b && tail.u32(at) === 0x06054b50) {
        return { end: at, tail };
      }
    }
    throw damaged("no end of its central directory");
  }

  // The central directory's place, where it ends and its entry count, from the ZIP64
  // record where there is one.
  async function centralDirectory(source) {
    const { end, tail } = await findEndRecord(source);
    let count = tail.u16(end + 10);
    let offset = tail.u32(end + 16);
    let directoryEnd = end;
    if ((count === 0xffff || offset === 0xffffffff) && end >= 20 &&
        tail.u32(end - 20) === 0x07064b50) {
      const record = tail.u64(end - 20 + 8);
      const fields = new Fields(await source.bytes(record, 56), record);
      if (fields.u32(record) !== 0x06064b50) throw damaged("a broken ZIP64 record");
      count = fields.u64(record + 32);
      offset = fields.u64(record + 48);
      directoryEnd = record;
    }
    if (offset > directoryEnd) throw pastTheEnd();
    return { count, offset, directoryEnd };
  }

  function decodeName(raw, utf8) {
    if (utf8) return new TextDecoder("utf-8").decode(raw);
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(raw);
    } catch (_) {
      return new TextDecoder("latin1").decode(raw);
    }
  }

  // The sizes and offset of an entry, from its ZIP64 extra field where the header has none.
  function zip64Sizes(fields, extraStart, extraLength, entry) {
    let at = extraStart;
    while (at + 4 <= extraStart + extraLength) {
      const id = fields.u16(at);
      const size = fields.u16(at + 2);
      if (id === 0x0001) {
        let field = at + 4;
        for (const key of ["size", "compressedSize", "offset"]) {
          if (entry[key] === 0xffffffff) { entry[key] = fields.u64(field); field += 8; }
        }
        return;
      }
      at += 4 + size;
    }
  }

  const kTypeMask = 0o170000;
  const kRegular = 0o100000;
  const kDirectory = 0o040000;

  async function readEntries(source) {
    const { count, offset, directoryEnd } = await centralDirectory(source);
    const fields = new Fields(await source.bytes(offset, directoryEnd - offset), offset);
    const entries = [];
    let at = offset;
    for (let n = 0; n < count; n++) {
      if (fields.u32(at) !== 0x02014b50) throw damaged("a broken central directory entry");
      const madeBy = fields.u16(at + 4) >> 8;
      const flags = fields.u16(at + 8);
      const entry = {
        method: fields.u16(at + 10),
        crc: fields.u32(at + 16),
        compressedSize: fields.u32(at + 20),
        size: fields.u32(at + 24),
        offset: fields.u32(at + 42),
      };
      const nameLength = fields.u16(at + 28);
      const extraLength = fields.u16(at + 30);
      const commentLength = fields.u16(at + 32);
      const attributes = fields.u32(at + 38);
      const raw = fields.slice(at + 46, nameLength);
      zip64Sizes(fields, at + 46 + nameLength, extraLength, entry);
      entry.encrypted = (flags & 1) !== 0;
      entry.name = decodeName(raw, (flags & 0x800) !== 0);
      // Unix and macOS archivers keep the file's type in the high half of the attributes.
      const type = madeBy === 3 || madeBy === 19 ? (attributes >>> 16) & kTypeMask : 0;
      entry.folder = entry.name.endsWith("/") || entry.name.endsWith("\\") || type === kDirectory ||
                     (madeBy === 0 && (attributes & 0x10) !== 0);
      entry.file = !entry.folder && (type === 0 || type === kRegular);
      entries.push(entry);
      at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
  }

  // The parts of a name that name something inside the pack: no root, no "." or "..".
  function nameParts(name) {
    return name.split(/[/\\]+/).filter((part) => part !== "" && part !== "." && part !== "..");
  }

  // Whether the root holds one folder and nothing else: then that folder is the pack.
  function topFolder(entries) {
    let top = null;
    for (const entry of entries) {
      const parts = nameParts(entry.name);
      if (parts.length === 0) continue;
      if (parts.length === 1 && !entry.folder) return null;
      if (top === null) top = parts[0];
      else if (top !== parts[0]) return null;
    }
    return top;
  }

  // The entry's deflated bytes inflated into an array of the `size` its header gives;
  // `total` is what came out, counted on past `size` up to `limit`; null past `limit`.
  async function inflate(stream, size, limit) {
    const reader = stream.pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    const out = new Uint8Array(size);
    let total = 0;
    for (;;) {
      let step;
      try {
        step = await reader.read();
      } catch (_) {
        throw damaged("a deflated entry does not inflate");
      }
      if (step.done) break;
      const chunk = step.value;
      if (total + chunk.length > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      if (total + chunk.length <= size) out.set(chunk, total);
      total += chunk.length;
    }
    return { out, total };
  }

  function overLimit(name) {
    return new ZipError(`the ZIP holds more than the viewer reads out of one (${name}: ` +
                        "256 MiB an entry, 1 GiB in all)");
  }

  const kLocalHeader = 0x04034b50;

  // Where the entry's data begins, from its local header.
  async function dataStart(source, entry) {
    const header = new Fields(await source.bytes(entry.offset, 30), entry.offset);
    if (header.u32(entry.offset) !== kLocalHeader) throw damaged(`no local header for ${entry.name}`);
    return entry.offset + 30 + header.u16(entry.offset + 26) + header.u16(entry.offset + 28);
  }

  // The entry's bytes, checked; `budget` is what the run may still read out.
  async function readEntry(source, entry, budget) {
    if (entry.encrypted) throw new ZipError(`the ZIP is encrypted (${entry.name})`);
    const start = await dataStart(source, entry);
    checkRange(source.size, start, entry.compressedSize);
    const limit = Math.min(kEntryLimit, budget);
    if (entry.size > limit) throw overLimit(entry.name);
    let bytes;
    if (entry.method === 0) {
      if (entry.compressedSize !== entry.size) throw damaged(`${entry.name} has the wrong size`);
      bytes = await source.bytes(start, entry.compressedSize);
    } else if (entry.method === 8) {
      const inflated = await inflate(await source.stream(start, entry.compressedSize), entry.size,
                                     limit);
      if (inflated === null) throw overLimit(entry.name);
      if (inflated.total !== entry.size) throw damaged(`${entry.name} has the wrong size`);
      bytes = inflated.out;
    } else {
      throw new ZipError(`the ZIP uses a compression the page can't read (method ${entry.method}, ` +
                         `${entry.name}): only stored and deflated entries`);
    }
    if (crc32(bytes) !== entry.crc) throw damaged(`${entry.name} fails its checksum`);
    return bytes;
  }

  // Reads the files of the pack's root out of the ZIP in `blob`, in the archive's order:
  // `onFile(name, bytes)` is called for each as soon as it is read, and may keep the bytes
  // (an array of their own). A later file of the same name comes after an earlier one, as
  // it replaces it.
  async function readZip(blob, onFile) {
    const source = new BlobSource(blob);
    const entries = await readEntries(source);
    const top = topFolder(entries);
    let budget = kRunLimit;
    for (const entry of entries) {
      if (!entry.file) continue;
      let parts = nameParts(entry.name);
      if (top !== null) parts = parts.slice(1);
      if (parts.length !== 1) continue;  // the drive shows the root's files only
      const bytes = await readEntry(source, entry, budget);
      budget -= bytes.length;
      await onFile(parts[0], bytes);
    }
  }

  window.ZarneZip = { readZip, ZipError };
})();
