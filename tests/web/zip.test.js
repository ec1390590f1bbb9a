// The class archive's writer and reader, without a browser. Deflated entries
// are unpacked by the browser's own DecompressionStream, so web.test.js tries
// them in Chromium: Debian's Node 18 cannot unpack raw deflate that way.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const KlovixZip = require('../../src/present/web/static/zip.js');

const bytes = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const sample = [
  { name: 'CAT.FIL', data: bytes('"CAT"\r\n"DOG"\r\n'), mtime: new Date(2026, 11, 24, 9, 30, 12) },
  { name: 'ANN.RPT', data: bytes(''), mtime: new Date(2026, 11, 24, 9, 31, 0) },
  { name: 'KLOVIX10.MHZ', data: bytes('33\r\n'), mtime: new Date(2026, 11, 24, 9, 29, 0) },
];

test('crc32 gives the check values of the standard', () => {
  assert.equal(KlovixZip.crc32(bytes('')), 0);
  assert.equal(KlovixZip.crc32(bytes('123456789')), 0xcbf43926);
});

test('an archive written reads back file for file, byte for byte', async () => {
  const files = await KlovixZip.read(KlovixZip.write(sample));
  assert.deepEqual(files.map((f) => f.name), sample.map((f) => f.name));
  files.forEach((f, i) => assert.deepEqual(f.data, sample[i].data));
});

test('the system unzip accepts the archive and finds the same bytes', (t) => {
  try {
    execFileSync('unzip', ['-v'], { stdio: 'ignore' });
  } catch {
    t.skip('unzip is not installed');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-zip-'));
  try {
    fs.writeFileSync(path.join(dir, 'class.zip'), KlovixZip.write(sample));
    execFileSync('unzip', ['-q', '-t', 'class.zip'], { cwd: dir });
    execFileSync('unzip', ['-q', 'class.zip', '-d', 'out'], { cwd: dir });
    for (const file of sample) {
      assert.deepEqual(new Uint8Array(fs.readFileSync(path.join(dir, 'out', file.name))), file.data);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('damaged and foreign archives are refused with a reason', async () => {
  const good = KlovixZip.write(sample);
  const flipped = good.slice();
  flipped[30 + 'CAT.FIL'.length] ^= 0xff; // the first byte of CAT.FIL's data
  const cases = [
    [bytes('not an archive at all, just text'), /not a zip archive/],
    [flipped, /CAT\.FIL is damaged/],
    [good.slice(0, good.length - 30), /not a zip archive|damaged/],
  ];
  for (const [archive, reason] of cases) await assert.rejects(KlovixZip.read(archive), reason);
});
