// The class archive's reader on archives it must refuse, saying why.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const zlib = require('node:zlib');

const KlovixZip = require('../../src/present/web/static/zip.js');

const canUnpack = (() => {
  try {
    new DecompressionStream('deflate-raw'); // eslint-disable-line no-new
    return true;
  } catch {
    return false;
  }
})();

// An archive of deflated entries ({name, packed, size, crc}) whose sizes
// and checks say whatever the entry claims, true or not.
function archiveOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const entry of entries) {
    const name = Buffer.from(entry.name);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(entry.crc, 14);
    local.writeUInt32LE(entry.packed.length, 18);
    local.writeUInt32LE(entry.size, 22);
    local.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(entry.crc, 16);
    central.writeUInt32LE(entry.packed.length, 20);
    central.writeUInt32LE(entry.size, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, name, entry.packed);
    centrals.push(central, name);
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

test('an archive is refused for what is wrong with it, never for a failed fetch', async (t) => {
  if (!canUnpack) {
    t.skip('this node cannot unpack deflated data');
    return;
  }
  const zeros = Buffer.alloc(1 << 20);
  const cases = [
    ['an entry that says it unpacks to 2 GB',
      archiveOf([entry('BIG.FIL', Buffer.from('x'), { size: 2 ** 31 })]),
      /^BIG\.FIL is too large to hold \(2,048 MB; at most 256 MB\)$/],
    ['entries that together would unpack to more than the page holds',
      archiveOf([entry('A.FIL', Buffer.from('a'), { size: 200 << 20 }),
        entry('B.FIL', Buffer.from('b'), { size: 200 << 20 })]),
      /^the archive is too large to hold \(400 MB; at most 256 MB\)$/],
    ['an entry that unpacks to more than it says',
      archiveOf([entry('BOMB.FIL', zeros, { size: 10 })]), /^BOMB\.FIL is damaged$/],
    ['an entry that unpacks to less than it says',
      archiveOf([entry('SHORT.FIL', zeros, { size: zeros.length + 1 })]), /^SHORT\.FIL is damaged$/],
    ['packed data that is no deflate stream',
      archiveOf([entry('NOISE.FIL', zeros, { packed: Buffer.from([0xff, 0xff, 0xff, 0xff]) })]),
      /^NOISE\.FIL is damaged$/],
    ['text that is no archive', new Uint8Array(Buffer.from('just words')), /^not a zip archive$/],
  ];
  for (const [label, archive, reason] of cases) {
    await assert.rejects(KlovixZip.read(archive), { message: reason }, label);
  }
  // What is right is still read.
  const [file] = await KlovixZip.read(archiveOf([entry('OK.FIL', zeros)]));
  assert.equal(file.data.length, zeros.length);
});
