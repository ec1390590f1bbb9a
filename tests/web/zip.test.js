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
const { before } = test;

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
  await archivesReady;
});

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

// --- names ----------------------------------------------------------------

const { archiveOf, storedEntry, ready: archivesReady } = require('./zip_archives.js');

// The central directory's entries of an archive: raw name bytes and flags.
function centralNames(archive) {
  const buf = Buffer.from(archive);
  const out = [];
  for (let at = buf.indexOf('PK\x01\x02', 0, 'latin1'); at >= 0;
    at = buf.indexOf('PK\x01\x02', at + 46, 'latin1')) {
    const length = buf.readUInt16LE(at + 28);
    out.push({ flags: buf.readUInt16LE(at + 8), name: buf.subarray(at + 46, at + 46 + length) });
  }
  return out;
}

test('the code page is the one the program draws with', () => {
  const source = fs.readFileSync(path.join(__dirname, '../../src/console/cp437.cpp'), 'utf8');
  const table = source.slice(source.indexOf('kGlyphs = {'));
  const glyphs = table.slice(0, table.indexOf('};')).match(/0x[0-9A-F]{4}/g).map(Number);
  assert.equal(glyphs.length, 256);
  const high = Uint8Array.from({ length: 129 }, (_, i) => 127 + i);
  assert.equal(KlovixZip.cp437Text(high), String.fromCodePoint(...glyphs.slice(127)));
  assert.deepEqual(KlovixZip.cp437Bytes(KlovixZip.cp437Text(high)), high);
  assert.equal(KlovixZip.cp437Bytes('PRICE€.FIL'), null);
});

test('names go out as the desktop spells them and come back as the page does', async () => {
  const archive = KlovixZip.write([
    { name: 'JOSé.RPT', data: bytes('') },
    { name: 'CAT.FIL', data: bytes('') },
    { name: 'NOTE€.TXT', data: bytes('') },
  ]);
  assert.deepEqual(centralNames(archive), [
    { flags: 0, name: Buffer.from('JOS\x82.RPT', 'latin1') },
    { flags: 0, name: Buffer.from('CAT.FIL') },
    // No byte of the code page spells it: UTF-8, and the entry says so.
    { flags: 0x0800, name: Buffer.from('NOTE€.TXT') },
  ]);
  const names = (await KlovixZip.read(archive)).map((f) => f.name);
  assert.deepEqual(names, ['JOSé.RPT', 'CAT.FIL', 'NOTE€.TXT']);
});

test('an entry\'s name is read in the character set the archive gives it', async () => {
  const raw = (text) => Buffer.from(text, 'latin1');
  // Info-ZIP's Unicode path field: version 1, the check of the name beside it, UTF-8.
  const unicodePath = (header, utf8) => {
    const body = Buffer.concat([Buffer.from([1]), Buffer.alloc(4), Buffer.from(utf8)]);
    body.writeUInt32LE(KlovixZip.crc32(new Uint8Array(header)), 1);
    const field = Buffer.alloc(4);
    field.writeUInt16LE(0x7075, 0);
    field.writeUInt16LE(body.length, 2);
    return Buffer.concat([field, body]);
  };
  const cases = [
    ['a desktop archiver', { nameBytes: raw('JOS\x82.RPT') }, 'JOSé.RPT'],
    ['the UTF-8 flag', { nameBytes: Buffer.from('ZOë.RPT'), flags: 0x0800 }, 'ZOë.RPT'],
    ['no flag, UTF-8 bytes', { nameBytes: Buffer.from('ZOë.RPT') }, 'ZO├½.RPT'],
    ['a Unicode path field',
      { nameBytes: raw('ZO?.RPT'), extra: unicodePath(raw('ZO?.RPT'), 'ZOë.RPT') }, 'ZOë.RPT'],
    ['a stale Unicode path field',
      { nameBytes: raw('ZO\x89.RPT'), extra: unicodePath(raw('ZOE.RPT'), 'ZOE.RPT') }, 'ZOë.RPT'],
  ];
  for (const [what, claims, name] of cases) {
    const archive = archiveOf([storedEntry('unused', Buffer.from('x'), claims)]);
    const files = await KlovixZip.read(archive);
    assert.deepEqual(files.map((f) => f.name), [name], what);
  }
});

test('only the class\'s own files are taken from an archive', () => {
  const cases = [
    ['JOSé.RPT', 'JOSé.RPT'],
    ['class/ZOë.WRD', 'ZOë.WRD'],
    ['..\\..\\CAT.FIL', 'CAT.FIL'],
    ['A B.FIL', 'A B.FIL'],
    ['KLOVIX10.MHZ', 'KLOVIX10.MHZ'],
    ['WORDLOG.ON', 'WORDLOG.ON'],
    ['KLOVIX.CLS', 'KLOVIX.CLS'],
    ['OTHER.CLS', null],
    ['README.txt', null], // no class file's kind
    ['NOTES.TXT', null],
    ['SPEED.MHZ', null],
    ['cat.fil', null], // not in the store's form, so the desktop does not list it
    ['CAT', null],
    ['.HIDDEN.RPT', null],
    ['__MACOSX/._CAT.FIL', null],
    ['LONGNAME9.FIL', null],
    ['A.B.FIL', null],
    ['A;B.FIL', null],
    ['A*.FIL', null],
    ['A\u0007.FIL', null],
    ['PRICE€.FIL', null], // the code page cannot spell it
    ['ZO\ufffd.RPT', null],
  ];
  for (const [name, want] of cases) assert.equal(KlovixZip.classFileName(name), want, name);
});

test('unzip gives the desktop\'s bytes for a name with a code-page letter', (t) => {
  try {
    execFileSync('unzip', ['-v'], { stdio: 'ignore' });
  } catch {
    t.skip('unzip is not installed');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-zip-'));
  try {
    fs.writeFileSync(path.join(dir, 'class.zip'),
                     KlovixZip.write([{ name: 'JOSé.RPT', data: bytes('"R"\r\n') }]));
    execFileSync('unzip', ['-q', 'class.zip', '-d', 'out'], { cwd: dir });
    const names = fs.readdirSync(path.join(dir, 'out'), { encoding: 'buffer' });
    assert.deepEqual(names, [Buffer.from('JOS\x82.RPT', 'latin1')]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
