// Archives of deflated entries, as the desktop's archivers write them or with
// sizes and checks that say whatever they claim, for the tests of the page's
// archive reader and of what an import refuses.
'use strict';

const zlib = require('node:zlib');

const { pageModule } = require('./page_modules.js');

// The page's archive module, there once `ready` has resolved (a test file
// waits for it in its `before`).
let KlovixZip;
const ready = pageModule('zip.js').then((module) => {
  KlovixZip = module;
});

// An archive of deflated entries ({name, packed, size, crc}) whose sizes
// and checks say whatever the entry claims, true or not. An entry may give
// its name as raw bytes (`nameBytes`), its general flags (`flags`), an
// extra field for the central directory (`extra`), and `method` 0 for an
// entry stored as it is.
function archiveOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const entry of entries) {
    const name = entry.nameBytes ? Buffer.from(entry.nameBytes) : Buffer.from(entry.name);
    const extra = Buffer.from(entry.extra || []);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(entry.flags || 0, 6);
    local.writeUInt16LE(entry.method ?? 8, 8);
    local.writeUInt32LE(entry.crc, 14);
    local.writeUInt32LE(entry.packed.length, 18);
    local.writeUInt32LE(entry.size, 22);
    local.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(entry.flags || 0, 8);
    central.writeUInt16LE(entry.method ?? 8, 10);
    central.writeUInt32LE(entry.crc, 16);
    central.writeUInt32LE(entry.packed.length, 20);
    central.writeUInt32LE(entry.size, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt16LE(extra.length, 30);
    central.writeUInt32LE(offset, 42);
    locals.push(local, name, entry.packed);
    centrals.push(central, name, extra);
    offset += 30 + name.length + entry.packed.length;
  }
  const centralBytes = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(centralBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, centralBytes, end]));
}

function entry(name, data, claims = {}) {
  return { name, packed: zlib.deflateRawSync(data), size: data.length,
    crc: KlovixZip.crc32(new Uint8Array(data)), ...claims };
}

// An entry stored as it is, which any JavaScript can read back.
function storedEntry(name, data, claims = {}) {
  return entry(name, data, { packed: data, method: 0, ...claims });
}

module.exports = { archiveOf, entry, storedEntry, ready };
