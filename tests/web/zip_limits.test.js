// The class archive's reader on archives it must refuse, saying why.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');

const KlovixZip = require('../../src/present/web/static/zip.js');
const { archiveOf, entry } = require('./zip_archives.js');

const canUnpack = (() => {
  try {
    new DecompressionStream('deflate-raw'); // eslint-disable-line no-new
    return true;
  } catch {
    return false;
  }
})();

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
