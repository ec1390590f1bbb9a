// The web edition in a real headless Chromium: its picture, a whole class
// session by keyboard, the files it keeps and exports, its sound and its
// printouts. Every test shares one browser; each opens its own page.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { before, describe, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
  await archivesReady;
});
const { archiveOf, entry, ready: archivesReady } = require('./zip_archives.js');
const harness = require('./harness.js');
const { wasmBuild } = harness;
const { WebDriver, TmuxDriver, tempDir } = require('./drivers.js');
const steps = require('./session.js');

const root = path.resolve(__dirname, '../..');
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));

const rig = harness.siteAndBrowser();

// A page in a browser context of its own, so that it starts with no class
// files and no service worker; closing the page closes the context.
const openPage = (query = '') => harness.openPage(rig.browser, `${rig.server.url}${query}`);

// --- the picture --------------------------------------------------------

// The built-in 8x16 font, as the build generated it for the program.
function font8x16() {
  const candidates = [path.join(wasmBuild, 'src', 'generated', 'console_font_data.cpp')];
  const source = fs.readFileSync(candidates.find((file) => fs.existsSync(file)), 'utf8');
  const block = source.slice(source.indexOf('kGlyphs8x16 = {'));
  const bytes = block.slice(0, block.indexOf('};')).match(/0x[0-9A-Fa-f]{2}/g).map(Number);
  assert.equal(bytes.length, 256 * 16);
  return bytes;
}

const BLACK = 0x000000;
const BLUE = 0x0000aa;
const GREEN = 0x00aa00;

function pixel(picture, x, y) {
  const i = (y * 640 + x) * 4;
  return (picture[i] << 16) | (picture[i + 1] << 8) | picture[i + 2];
}

// Every pixel of the 80-column text cell at `row`, `col` against the glyph
// of `ch`; a foreground of null takes the colour of the glyph's first pixel.
function cellShows(font, picture, row, col, ch, fg, bg) {
  const code = ch.charCodeAt(0);
  for (let y = 0; y < 16; y++) {
    for (let x = 0; x < 8; x++) {
      const on = (font[code * 16 + y] & (0x80 >> x)) !== 0;
      const px = (col - 1) * 8 + x;
      const py = (row - 1) * 16 + y;
      const rgb = pixel(picture, px, py);
      if (on && fg === null) fg = rgb;
      const want = on ? fg : bg;
      if (rgb !== want) {
        return `'${ch}' at ${row},${col}: pixel (${px}, ${py}) is ${rgb.toString(16)}, ` +
               `not ${want.toString(16)}`;
      }
    }
  }
  return null;
}

function textShows(font, picture, row, col, text, bg) {
  const failures = [...text].map((ch, i) => cellShows(font, picture, row, col + i, ch, null, bg));
  return failures.filter(Boolean);
}

const pictureOf = (page) => page.evaluate(() => window.klovixPage.pictureBytes());

describe('the picture', () => {
  test('the title and the main menu read back from the canvas', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const font = font8x16();
    const page = await openPage('?time-scale=0');
    const d = new WebDriver(page);
    try {
      await d.waitFor('Ver. - 1.0');
      let picture = await pictureOf(page);
      for (let col = 29; col <= 53; col++) {
        assert.equal(cellShows(font, picture, 11, col, ' ', BLACK, BLUE), null);
        assert.equal(cellShows(font, picture, 13, col, ' ', GREEN, BLUE), null);
      }
      assert.equal(cellShows(font, picture, 12, 36, 'K', GREEN, BLUE), null);
      assert.equal(cellShows(font, picture, 12, 46, 'X', GREEN, BLUE), null);
      assert.equal(cellShows(font, picture, 21, 37, 'V', BLUE, BLACK), null);
      assert.equal(pixel(picture, 28 * 8 - 1, 10 * 16), BLACK);
      assert.equal(pixel(picture, 53 * 8, 12 * 16 - 1), BLACK);

      // The canvas shows the picture at 4:3, scaled by whole multiples.
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        const ctx = canvas.getContext('2d');
        const sx = canvas.width / 640;
        const sy = canvas.height / 400;
        const sample = (x, y) => Array.from(ctx.getImageData(x * sx, y * sy, 1, 1).data);
        return { w: box.width, h: box.height, sx, sy, k: sample(36 * 8 - 6, 11 * 16 + 2) };
      });
      assert.ok(Math.abs(shown.w / shown.h - 4 / 3) < 0.01, `${shown.w} x ${shown.h}`);
      assert.ok(Number.isInteger(shown.sx) && Number.isInteger(shown.sy));
      const i = ((11 * 16 + 2) * 640 + 36 * 8 - 6) * 4;
      assert.deepEqual(shown.k, picture.slice(i, i + 4));

      await d.press('x');
      await d.waitFor('Enter Speed of Computer');
      await d.press('5');
      const rows = await d.waitFor(steps.MENU);
      picture = await pictureOf(page);
      const row = rows.findIndex((r) => r.includes(steps.MENU)) + 1;
      const col = rows[row - 1].indexOf(steps.MENU) + 1;
      assert.deepEqual(textShows(font, picture, row, col, steps.MENU, BLACK), []);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});

// --- a class session ----------------------------------------------------

// 16-bit samples at `rate` as runs of tone and of silence: {edges, ms}, the
// edges of a tone's square wave counted, none in silence.
function soundRuns(bytes, rate) {
  const runs = [];
  let run = null;
  let last = 0;
  for (let at = 0; at + 1 < bytes.length; at += 2) {
    const value = bytes.readInt16LE(at);
    if (!run || (run.edges !== null) !== (value !== 0)) {
      run = { edges: value !== 0 ? 0 : null, samples: 0 };
      runs.push(run);
    } else if (value !== 0 && Math.sign(value) !== Math.sign(last)) {
      run.edges++;
    }
    last = value;
    run.samples++;
  }
  return runs.map((r) => ({ edges: r.edges, ms: (r.samples / rate) * 1000 }));
}

// The sound of a WAV file's bytes (mono, 16-bit), less its first `skipMs`,
// as runs.
function wavRuns(bytes, skipMs) {
  const rate = bytes.readUInt32LE(24);
  const data = bytes.indexOf('data', 12) + 8 + 2 * Math.round((skipMs * rate) / 1000);
  return soundRuns(bytes.subarray(data), rate);
}

// From now on the page keeps every buffer of music it hands the browser to
// play, with the time on the audio clock it is to start at.
const keepPlayedBuffers = (page) => page.evaluate(() => {
  const klovix = window.klovixPage;
  const play = klovix.playSamples;
  window.playedBuffers = [];
  klovix.playSamples = (samples, startsAtMs, follows, hz, ms, channel) => {
    play(samples, startsAtMs, follows, hz, ms, channel);
    if (samples.length && channel === 0) {
      window.playedBuffers.push({ at: klovix.audioLog.at(-1).at, samples: Int16Array.from(samples) });
    }
  };
});

// The music the page played, laid out on the audio clock as one stretch of
// samples (silence where it played nothing), as runs. A buffer that starts
// within a sample of the end of the one before follows it.
async function playedRuns(page) {
  const { rate, base64 } = await page.evaluate(() => {
    const buffers = window.playedBuffers;
    const rate = window.klovixPage.audio.sampleRate;
    const starts = [];
    let end = 0;
    for (const { at, samples } of buffers) {
      let start = Math.round((at - buffers[0].at) * rate);
      if (Math.abs(start - end) <= 1) start = end;
      starts.push(start);
      end = Math.max(end, start + samples.length);
    }
    const all = new Int16Array(end);
    buffers.forEach(({ samples }, i) => all.set(samples, starts[i]));
    const bytes = new Uint8Array(all.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return { rate, base64: btoa(text) };
  });
  return soundRuns(Buffer.from(base64, 'base64'), rate);
}

// The keys of the class session up to the results of its A+ test, while the
// closing tune plays.
async function toTheTune(d) {
  await steps.firstStart(d);
  await steps.makeFile(d, 'cat', ['CAT']);
  await steps.reportLog(d, 'ann');
  await steps.takeTest(d, 'ann', 'cat', ['CAT']);
}

// The desktop edition's sound file for the same keys, up to where leaving
// the results cut the tune off.
async function desktopSound() {
  const dir = tempDir();
  const desktop = new TmuxDriver(nativeBinary, dir, { sound: 'wav:tune.wav' });
  try {
    await toTheTune(desktop);
    await steps.continueToMenu(desktop);
    await desktop.press('0');
    await desktop.waitForExit();
    return fs.readFileSync(path.join(dir, 'tune.wav'));
  } finally {
    desktop.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const decode = (bytes) => Buffer.from(bytes).toString('latin1');

// The record of the test in the browser's storage, as it is once the
// results screen shows: it must be there already, as it would be on the
// desktop's disk.
const storedReport = (page) => page.evaluate(async () => {
  await window.klovixPage.whenSaved();
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('/klovix');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const entry = await new Promise((resolve, reject) => {
    const get = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/klovix/ANN.RPT');
    get.onsuccess = () => resolve(get.result);
    get.onerror = () => reject(get.error);
  });
  db.close();
  return entry ? Array.from(entry.contents) : null;
});

// A page of its own at the main menu after the class session of session.js
// (the list CAT, the report of ann, an A+ test, the report listed); closed
// when `t` ends.
async function afterSession(t) {
  const page = await openPage('?time-scale=0');
  t.after(() => page.close());
  const d = new WebDriver(page);
  const shown = await steps.classSession(d, () => storedReport(page));
  return { page, d, shown };
}

// A page of its own at the main menu of a first start; closed when `t` ends.
async function atMenu(t) {
  const page = await openPage('?time-scale=0');
  t.after(() => page.close());
  const d = new WebDriver(page);
  await steps.firstStart(d);
  return { page, d };
}

const classFiles = async (page) => {
  const zip = new Uint8Array(await page.evaluate(() => Array.from(window.klovixPage.classZip())));
  return Object.fromEntries((await KlovixZip.read(zip)).map((f) => [f.name, decode(f.data)]));
};

const importArchive = (page, files) => page.evaluate((bytes) => window.klovixPage.importZip(
  new Uint8Array(bytes), false), Array.from(KlovixZip.write(files.map(([name, text]) => (
  { name, data: new Uint8Array(Buffer.from(text, 'latin1')), mtime: new Date() })))));

describe('a class session', () => {
  test('make file, report log, an A+ test and list report, by keyboard', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page, shown } = await afterSession(t);
    assert.match(decode(shown.found || []), /^"\d\d-\d\d-\d{4}","A\+",100,1,2,2,0,"CAT\.FIL"\r\n$/);
    const results = shown.results.join('\n');
    assert.match(results, /Score {3}= 100 %/);
    assert.match(results, /Grade {3}= A\+/);
    const record = shown.listing.find((row) => row.includes('CAT.FIL'));
    assert.ok(record, shown.listing.join('\n'));
    assert.match(record, /^ {2}1 \) \d\d-\d\d-\d{4} {3}A\+ {4}100 % {4}1 {7}2 {8}2 {6}0 {3}CAT\.FIL/);
    assert.deepEqual(page.problems, []);
  });

  // The tune goes on in the background at the results, and is cut off when
  // they are left: the desktop's file holds what was queued before they
  // showed, most of the tune, and a little more.
  test('the closing tune sounds as the desktop\'s, its notes scheduled without gaps', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    if (!TmuxDriver.available()) return t.skip('tmux is not installed');
    const page = await openPage('?time-scale=0');
    t.after(() => page.close());
    await keepPlayedBuffers(page);
    const [, wav] = await Promise.all([toTheTune(new WebDriver(page)), desktopSound()]);
    const log = await page.evaluate(() => window.klovixPage.audioLog);
    // The desktop's file holds the beeps before the tune end to end.
    const beepsMs = log.slice(0, log.findIndex((e) => e.channel === 0)).reduce((sum, e) => sum + e.ms, 0);
    const desktop = wavRuns(wav, beepsMs);
    const web = await playedRuns(page);
    assert.ok(desktop.length > 50 && desktop.length <= web.length,
              `${desktop.length} runs of sound on the desktop, ${web.length} on the page`);
    desktop.forEach((heard, i) => {
      const run = web[i];
      const cut = i === desktop.length - 1;
      assert.equal(heard.edges === null, run.edges === null, `run ${i}: tone or silence`);
      // The last run may end early, where the tune was cut off.
      if (cut) assert.ok(heard.ms < run.ms + 1, `run ${i}: ${run.ms} ms, the desktop's ${heard.ms}`);
      else assert.ok(Math.abs(run.ms - heard.ms) < 1, `run ${i}: ${run.ms} ms, the desktop's ${heard.ms}`);
      // A square wave's edges tell its frequency closer than a semitone.
      if (run.edges !== null && !cut) {
        assert.ok(Math.abs(run.edges - heard.edges) <= 2,
                  `run ${i}: ${run.edges} edges, the desktop's ${heard.edges}`);
      }
    });
    // The tune starts at once: the program's clock and the page's agree.
    const tune = log.filter((e) => e.channel === 0);
    assert.ok(tune[0].lead < 0.1, `the first note was scheduled ${tune[0].lead} s ahead`);
    tune.forEach((segment, i) => {
      if (i === 0) return;
      const gap = segment.at - (tune[i - 1].at + tune[i - 1].ms / 1000);
      assert.ok(Math.abs(gap) < 0.002, `segment ${i} starts ${gap} s after the one before`);
    });
  });

  test('print report opens a print page that holds the printout exactly', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page, d } = await afterSession(t);
    await d.press('8');
    await d.waitFor('Enter NAME of Report you want to ( PRINT ) ? ');
    await steps.line(d, 'ann');
    await d.waitFor(steps.MENU);
    await page.waitForFunction(() => window.klovixPage.printCount > 0);
    const printout = await page.evaluate(() => {
      const frame = document.getElementById('print-frame');
      const link = document.getElementById('printout');
      return { bytes: window.klovixPage.lastPrintout.bytes,
               shown: frame.contentDocument.querySelector('pre').textContent,
               font: frame.contentWindow.getComputedStyle(frame.contentDocument.querySelector('pre'))
                 .fontFamily,
               download: link.download, offered: !link.hidden };
    });
    const text = decode(printout.bytes);
    assert.match(text, /REPORT -- ANN\r\n/);
    assert.match(text, /A\+ {4}100 %.*CAT\.FIL\r\n/);
    assert.equal(printout.shown, text.replace(/\r\n/g, '\n'));
    assert.match(printout.font, /mono/i);
    assert.ok(printout.offered);
    assert.match(printout.download, /\.txt$/);
  });

  test('the record is still there after a reload', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page, d, shown } = await afterSession(t);
    await page.evaluate(() => window.klovixPage.whenSaved());
    await page.reload();
    await d.waitFor('Ver. - 1.0');
    await d.press('x');
    await d.waitFor(steps.MENU);
    const listing = await steps.listReport(d, 'ann');
    assert.deepEqual(listing.filter((row) => row.includes('CAT.FIL')),
                     shown.listing.filter((row) => row.includes('CAT.FIL')));
  });

  test('the exported class holds the files the desktop edition writes for the same keys',
       async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page } = await afterSession(t);
    const web = await classFiles(page);
    assert.deepEqual(Object.keys(web).sort(), ['ANN.RPT', 'CAT.FIL', 'KLOVIX10.MHZ']);
    assert.equal(web['CAT.FIL'], '"CAT"\r\n');
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    if (!TmuxDriver.available()) return t.skip('tmux is not installed');
    const dir = tempDir();
    const desktop = new TmuxDriver(nativeBinary, dir);
    try {
      await steps.classSession(desktop);
      await desktop.press('0');
      await desktop.waitForExit();
    } finally {
      desktop.close();
    }
    const files = fs.readdirSync(dir).filter((name) => !name.startsWith('.'));
    const native = Object.fromEntries(
      files.map((name) => [name, fs.readFileSync(path.join(dir, name), 'latin1')]));
    fs.rmSync(dir, { recursive: true, force: true });
    assert.deepEqual(web, native);
  });

  // The console's failures are exceptions thrown after the program has
  // been suspended and resumed in its waits; the shell's traps catch them.
  test('failures reach their traps across the waits', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page, d } = await atMenu(t);
    await d.press('6');
    await d.waitFor('Please Enter Your ( NAME ) ? ');
    await steps.line(d, 'nobody');
    await d.waitFor('Please go to Report Log first');
    await d.press('x');
    await d.waitFor(steps.MENU);
    await d.press('2');
    await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
    await steps.line(d, 'nosuch');
    await d.waitFor('Bad  File  Name');
    await d.press('x');
    await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
    await d.press('Enter');
    await d.waitFor(steps.MENU);
    assert.deepEqual(page.problems, []);
  });

  test('an imported class replaces files of the same name and keeps the rest', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page } = await atMenu(t);
    await importArchive(page, [['CAT.FIL', '"CAT"\r\n'], ['ANN.RPT', '']]);
    const archive = KlovixZip.write([
      { name: 'class/DOG.FIL', data: new Uint8Array(Buffer.from('"DOG"\r\n')), mtime: new Date() },
      { name: '../CAT.FIL', data: new Uint8Array(Buffer.from('"KITTEN"\r\n')), mtime: new Date() },
    ]);
    const count = await page.evaluate((bytes) => window.klovixPage.importZip(
      new Uint8Array(bytes), false), Array.from(archive));
    assert.equal(count, 2);
    const files = await classFiles(page);
    assert.deepEqual(Object.keys(files).sort(), ['ANN.RPT', 'CAT.FIL', 'DOG.FIL', 'KLOVIX10.MHZ']);
    assert.equal(files['CAT.FIL'], '"KITTEN"\r\n');
    assert.equal(files['DOG.FIL'], '"DOG"\r\n');
  });

  // The switch and the logs are class files like any other: they come in and
  // go out of the zip byte for byte, and the drill follows the switch.
  test('a class that keeps missed words logs them in the browser too', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page, d } = await atMenu(t);
    await steps.reportLog(d, 'ann');
    const bob = Buffer.from('"03-14-1994","10:00:00","DOG.FIL","\x8eDE",2\r\n', 'latin1');
    const archive = KlovixZip.write([
      { name: 'WORDLOG.ON', data: new Uint8Array(Buffer.from('"MISSED WORDS ARE KEPT"\r\n')),
        mtime: new Date() },
      { name: 'BOB.WRD', data: new Uint8Array(bob), mtime: new Date() },
      { name: 'DOG.FIL', data: new Uint8Array(Buffer.from('"DOG"\r\n')), mtime: new Date() },
    ]);
    await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                        Array.from(archive));
    await d.press('6');
    await d.waitFor('Please Enter Your ( NAME ) ? ');
    await steps.line(d, 'ann');
    await d.waitFor('Enter NAME of File you want to ( USE ) ? ');
    await steps.line(d, 'dog');
    await d.waitFor('Hit Key to Start');
    await d.press('x');
    // Wrong once, then right twice.
    for (const answer of ['DIG', 'DOG', 'DOG']) {
      await d.waitUntil((rows) => rows.some((row) => row.includes('SPELL THE WORD . . . .')) &&
                        rows.some((row) => row.trim() === '?'), 'the answer screen', 30000);
      await d.type(answer);
      await d.waitUntil((r) => r.some((row) => row.includes(`? ${answer}`)), 'the typed answer');
      await d.press('Enter');
      if (answer === 'DIG') {
        await d.waitFor('Please Hit Key');
        await d.press('x');
      }
    }
    await d.waitFor('Hit  Key  to  Continue', 60000);
    await steps.continueToMenu(d);
    const files = await classFiles(page);
    assert.equal(files['WORDLOG.ON'], '"MISSED WORDS ARE KEPT"\r\n');
    assert.equal(files['BOB.WRD'], decode(bob));
    assert.match(files['ANN.WRD'], /^"\d\d-\d\d-\d{4}","\d\d:\d\d:\d\d","DOG\.FIL","DOG",1\r\n$/);
    assert.deepEqual(page.problems, []);
  });

  // The browser's own unpacker fails with no reason ("Failed to fetch"): the
  // page says what was wrong instead, and leaves the class as it was.
  test('an archive the page cannot take is refused with the reason', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page } = await atMenu(t);
    const zeros = Buffer.alloc(1 << 20);
    const cases = [
      [archiveOf([entry('BIG.FIL', Buffer.from('x'), { size: 2 ** 31 })]),
        /^BIG\.FIL is too large to hold \(2,048 MB; at most 256 MB\)$/],
      [archiveOf([entry('A.FIL', Buffer.from('a'), { size: 200 << 20 }),
        entry('B.FIL', Buffer.from('b'), { size: 200 << 20 })]),
        /^the archive is too large to hold \(400 MB; at most 256 MB\)$/],
      [archiveOf([entry('BOMB.FIL', zeros, { size: 10 })]), /^BOMB\.FIL is damaged$/],
      [archiveOf([entry('SHORT.FIL', zeros, { size: zeros.length + 1 })]), /^SHORT\.FIL is damaged$/],
      [archiveOf([entry('NOISE.FIL', zeros, { packed: Buffer.from([0xff, 0xff, 0xff, 0xff]) })]),
        /^NOISE\.FIL is damaged$/],
      [new Uint8Array(Buffer.from('just words')), /^not a zip archive$/],
    ];
    for (const [archive, reason] of cases) {
      const message = await page.evaluate((bytes) => window.klovixPage
        .importZip(new Uint8Array(bytes), false)
        .then(() => 'imported', (err) => err.message), Array.from(archive));
      assert.match(message, reason);
    }
    const zip = new Uint8Array(await page.evaluate(() => Array.from(window.klovixPage.classZip())));
    const names = (await KlovixZip.read(zip)).map((f) => f.name);
    assert.deepEqual(names.filter((name) => /BIG|BOMB|NOISE|SHORT|^[AB]\.FIL/.test(name)), []);
    // What is right is still read.
    const sizes = await page.evaluate(async (bytes) => (await (await import('./zip.js'))
      .read(new Uint8Array(bytes))).map((f) => f.data.length), Array.from(archiveOf([entry('OK.FIL', zeros)])));
    assert.deepEqual(sizes, [zeros.length]);
  });

  // Desktop archivers deflate; the page unpacks with the browser's own
  // DecompressionStream.
  test('a deflated entry is unpacked', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const { page } = await atMenu(t);
    const data = new Uint8Array(Buffer.from('"WORD"\r\n'.repeat(50)));
    const files = await page.evaluate(async (bytes) => {
      const read = await (await import('./zip.js')).read(new Uint8Array(bytes));
      return read.map((f) => ({ name: f.name, data: Array.from(f.data) }));
    }, Array.from(archiveOf([entry('class/LONG.FIL', data)])));
    assert.deepEqual(files, [{ name: 'class/LONG.FIL', data: Array.from(data) }]);
  });
});

// --- offline ------------------------------------------------------------

describe('an installed page', () => {
  test('starts with no network after its first visit', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    const d = new WebDriver(page);
    try {
      await d.waitFor('Ver. - 1.0');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const manifest = await page.evaluate(async () =>
        (await fetch(document.querySelector('link[rel=manifest]').href)).json());
      assert.equal(manifest.name, 'KLOVIX');
      // Every file of the site the page fetched is in the worker's cache (the
      // offline mode below holds back the page's requests, not the worker's).
      // klovix.json is the school's, and never cached.
      const uncached = await page.evaluate(async () => {
        const cache = await caches.open((await caches.keys()).find((name) => name.startsWith('klovix-')));
        const cached = new Set((await cache.keys()).map((request) => request.url));
        return performance.getEntriesByType('resource').map((entry) => entry.name)
          .filter((url) => url.startsWith(location.origin) && !url.endsWith('/klovix.json') && !cached.has(url));
      });
      assert.deepEqual(uncached, []);
      await page.setOfflineMode(true);
      await page.reload();
      await d.waitFor('Ver. - 1.0');
      await d.press('x');
      await d.waitFor('Enter Speed of Computer');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  // klovix.json is optional: a first visit's 404 is the browser's to show,
  // but the visits the worker serves show none.
  test('logs no error for the missing klovix.json once its worker serves it', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    const d = new WebDriver(page);
    const errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
    try {
      await d.waitFor('Ver. - 1.0');
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      errors.length = 0;
      await page.reload();
      await d.waitFor('Ver. - 1.0');
      const asked = await page.evaluate(async () => (await fetch('klovix.json')).status);
      assert.equal(asked, 204);
      await d.press('x');
      await d.waitFor('Enter Speed of Computer');
      assert.deepEqual(errors, []);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});
