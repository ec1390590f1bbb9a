// Zip archives of the class directory: stored entries with CRC-32 for
// export; stored or deflated entries for import (what the desktop's own
// archivers write). No ZIP64, no encryption: a class is a few small files.
// A refused archive always says why: not a zip, damaged, or too large.
// Names are written in the code page, as a desktop archiver writes a desktop
// class's, and read in the code page unless the entry says it is UTF-8.
import * as codepage from './codepage.js';

  // On the desktop a class file's name holds the code page's letters as
  // single bytes (JOS\x82.RPT); the page spells the same name with the
  // characters ("JOSé.RPT").
  const cp437Bytes = (name) => codepage.fromUnicode(name);
  const cp437Text = (bytes) => codepage.toUnicode(bytes);

  // What a name may not hold besides bytes below 32; a-z is refused as well,
  // since the store's names are upper case.
  const REFUSED = new Set('"+,:;<=>[]|/\\*?abcdefghijklmnopqrstuvwxyz');
  // The files a class keeps: word lists, reports, word logs, the speed, the
  // switch that keeps missed words and the class settings.
  const CLASS_FILE = /^[^.]+\.(FIL|RPT|WRD)$|^KLOVIX10\.MHZ$|^WORDLOG\.ON$|^KLOVIX\.CLS$/;

  // Whether the code page's `bytes` are a name in the store's own form: a
  // base of 1-8, optionally a dot and 1-3 more, upper case, no refused byte.
  function isStoreName(bytes) {
    const text = String.fromCharCode(...bytes);
    if (!/^[^.]{1,8}(\.[^.]{1,3})?$/.test(text)) return false;
    return [...text].every((ch) => ch >= ' ' && !REFUSED.has(ch));
  }

  // The class file an archive's entry stands for, in the page's spelling:
  // the last part of its path ("class/JOSé.RPT" is "JOSé.RPT", so nothing
  // climbs out of the class), when that is a store name the code page can
  // spell and of a kind the class keeps; null for anything else.
  function classFileName(path) {
    const name = path.split(/[\\/]/).pop();
    const bytes = cp437Bytes(name);
    if (!bytes || !isStoreName(bytes)) return null;
    return CLASS_FILE.test(name) ? name : null;
  }

  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // MS-DOS date and time, in local time, as archivers show them; two-second steps.
  function dosDateTime(date) {
    const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // Builds an archive of `entries` ({name, data: Uint8Array, mtime: Date}).
  // A name the code page cannot spell (no class file's) goes in UTF-8, and
  // its entry says so.
  function write(entries) {
    const encoder = new TextEncoder();
    const parts = [];
    const central = [];
    let offset = 0;
    for (const entry of entries) {
      const inCodePage = cp437Bytes(entry.name);
      const name = inCodePage || encoder.encode(entry.name);
      const flags = inCodePage ? 0 : 0x0800;
      const crc = crc32(entry.data);
      const when = dosDateTime(entry.mtime || new Date());
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true); // version needed: 2.0
      local.setUint16(6, flags, true);
      local.setUint16(8, 0, true); // stored
      local.setUint16(10, when.time, true);
      local.setUint16(12, when.date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, entry.data.length, true);
      local.setUint32(22, entry.data.length, true);
      local.setUint16(26, name.length, true);
      local.setUint16(28, 0, true);
      const header = new DataView(new ArrayBuffer(46));
      header.setUint32(0, 0x02014b50, true);
      header.setUint16(4, 0x0314, true); // made by: Unix, 2.0
      header.setUint16(6, 20, true);
      header.setUint16(8, flags, true);
      header.setUint16(10, 0, true);
      header.setUint16(12, when.time, true);
      header.setUint16(14, when.date, true);
      header.setUint32(16, crc, true);
      header.setUint32(20, entry.data.length, true);
      header.setUint32(24, entry.data.length, true);
      header.setUint16(28, name.length, true);
      header.setUint32(38, (0o100644 << 16) >>> 0, true); // a regular file, rw-r--r--
      header.setUint32(42, offset, true);
      parts.push(new Uint8Array(local.buffer), name, entry.data);
      central.push(new Uint8Array(header.buffer), name);
      offset += 30 + name.length + entry.data.length;
    }
    const centralSize = central.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    const all = parts.concat(central, [new Uint8Array(end.buffer)]);
    const out = new Uint8Array(all.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of all) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // The most an archive may hold, packed or unpacked: the page holds every
  // file of it at once, and a class is a few small files.
  const MOST_BYTES = 256 * 1024 * 1024;

  function megabytes(n) {
    return `${Math.ceil(n / (1024 * 1024)).toLocaleString('en')} MB`;
  }

  // "the archive is too large to hold (2,048 MB; at most 256 MB)"
  function tooLarge(what, bytes) {
    return new Error(`${what} too large to hold (${megabytes(bytes)}; at most ${megabytes(MOST_BYTES)})`);
  }

  // Unpacks a deflated entry that says it unpacks to `size` bytes, never
  // taking more than that: a false size or broken data is damage.
  async function inflateRaw(bytes, size, name) {
    let unpacker;
    try {
      unpacker = new DecompressionStream('deflate-raw');
    } catch {
      throw new Error('this browser cannot unpack compressed archives');
    }
    const damaged = new Error(`${name} is damaged`);
    const reader = new Blob([bytes]).stream().pipeThrough(unpacker).getReader();
    const chunks = [];
    let length = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        length += value.length;
        if (length > size) break;
        chunks.push(value);
      }
    } catch {
      // The stream's own error says only that it failed.
      throw damaged;
    }
    if (length !== size) {
      reader.cancel().catch(() => {});
      throw damaged;
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // Info-ZIP's field for the UTF-8 of a name written in another character
  // set: taken only when its check matches the name beside it, since a tool
  // that renamed the entry would have left a stale one.
  function unicodePath(extra, nameBytes) {
    const view = new DataView(extra.buffer, extra.byteOffset, extra.byteLength);
    for (let at = 0; at + 4 <= extra.length;) {
      const id = view.getUint16(at, true);
      const size = view.getUint16(at + 2, true);
      if (id === 0x7075 && size >= 5 && at + 4 + size <= extra.length &&
          extra[at + 4] === 1 && view.getUint32(at + 5, true) === crc32(nameBytes)) {
        try {
          return new TextDecoder('utf-8', { fatal: true }).decode(extra.subarray(at + 9, at + 4 + size));
        } catch {
          return null;
        }
      }
      at += 4 + size;
    }
    return null;
  }

  // An entry's name: UTF-8 when its flag says so or Info-ZIP's field gives
  // it, else the code page, as archivers on the desktop's systems write it.
  function entryName(nameBytes, flags, extra) {
    if (flags & 0x0800) return new TextDecoder().decode(nameBytes);
    const unicode = unicodePath(extra, nameBytes);
    return unicode === null ? cp437Text(nameBytes) : unicode;
  }

  // Reads an archive into [{name, data}], the files only, in archive order.
  // Throws an Error with a message for the user on anything it cannot read.
  // With `wanted(name, size)`, only the files it says yes to are read, and
  // nothing of the others is looked at past their names and sizes.
  async function read(bytes, wanted = () => true) {
    if (bytes.length > MOST_BYTES) throw tooLarge('the archive is', bytes.length);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
      if (view.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error('not a zip archive');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const entries = [];
    const files = [];
    let unpacked = 0;
    for (let n = 0; n < count; n++) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) {
        throw new Error('the archive is damaged');
      }
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const crc = view.getUint32(at + 16, true);
      const packed = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const extraLength = view.getUint16(at + 30, true);
      const commentLength = view.getUint16(at + 32, true);
      const localAt = view.getUint32(at + 42, true);
      const nameAt = at + 46;
      const name = entryName(bytes.subarray(nameAt, nameAt + nameLength), flags,
                             bytes.subarray(nameAt + nameLength, nameAt + nameLength + extraLength));
      at += 46 + nameLength + extraLength + commentLength;
      if (name.endsWith('/') || !wanted(name, size)) continue;
      if (flags & 1) throw new Error(`${name} is encrypted`);
      if (size > MOST_BYTES) throw tooLarge(`${name} is`, size);
      unpacked += size;
      if (unpacked > MOST_BYTES) throw tooLarge('the archive is', unpacked);
      if (localAt + 30 > bytes.length || view.getUint32(localAt, true) !== 0x04034b50) {
        throw new Error('the archive is damaged');
      }
      const dataAt =
        localAt + 30 + view.getUint16(localAt + 26, true) + view.getUint16(localAt + 28, true);
      if (dataAt + packed > bytes.length) throw new Error('the archive is damaged');
      entries.push({ name, method, crc, size, stored: bytes.subarray(dataAt, dataAt + packed) });
    }
    // Every size is looked at before anything is unpacked.
    for (const { name, method, crc, size, stored } of entries) {
      let data;
      if (method === 0) data = stored.slice();
      else if (method === 8) data = await inflateRaw(stored, size, name);
      else throw new Error(`${name} is packed in a way this page cannot unpack`);
      if (data.length !== size || crc32(data) !== crc) throw new Error(`${name} is damaged`);
      files.push({ name, data });
    }
    return files;
  }

export { crc32, write, read, classFileName, cp437Bytes, cp437Text, MOST_BYTES, tooLarge };
