// Names with the code page's letters in the web edition: a student enrolled
// as josé keeps that name in the page's files, in its storage and in the
// class archive, which holds the bytes a desktop class holds; a class zipped
// on the desktop comes in with the same students, and without the files of
// the archive that are no class files.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { before, describe, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const harness = require('./harness.js');
const { WebDriver, tempDir } = require('./drivers.js');
const steps = require('./session.js');

const rig = harness.siteAndBrowser();

const latin1 = (text) => Buffer.from(text, 'latin1');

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

// The class files in the page's file system, and the names this browser's
// storage keeps them under.
const pageFiles = (page) => page.evaluate(async () => {
  const { fs, classPath } = window.klovixPage;
  await window.klovixPage.whenSaved();
  const names = fs.readdir(classPath).filter((name) => !name.startsWith('.'));
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open(classPath);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const keys = await new Promise((resolve, reject) => {
    const all = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
    all.onsuccess = () => resolve(all.result);
    all.onerror = () => reject(all.error);
  });
  db.close();
  const text = (name) => String.fromCharCode(...fs.readFile(`${classPath}/${name}`));
  const stored = keys.map(String).filter((key) => key.startsWith(`${classPath}/`));
  return { names: names.sort(), stored: stored.sort(),
           contents: Object.fromEntries(names.map((name) => [name, text(name)])) };
});

const RECORD = /^"\d\d-\d\d-\d{4}","A\+",100,1,2,2,0,"CAT\.FIL"\r\n$/;

describe('names with the code page\'s letters', () => {
  test('a student enrolled as josé is JOSé.RPT in the page and JOS\\x82.RPT in the zip',
       async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await harness.openPage(rig.browser, `${rig.server.url}?time-scale=0`);
    try {
      const d = new WebDriver(page);
      await steps.firstStart(d);
      await steps.makeFile(d, 'cat', ['CAT']);
      await steps.reportLog(d, 'josé');
      await steps.reportLog(d, 'zoë');
      await steps.takeTest(d, 'josé', 'cat', ['CAT']);
      await steps.continueToMenu(d);

      const files = await pageFiles(page);
      assert.deepEqual(files.names, ['CAT.FIL', 'JOSé.RPT', 'KLOVIX10.MHZ', 'ZOë.RPT']);
      assert.deepEqual(files.stored, files.names.map((name) => `/klovix/${name}`));
      assert.match(files.contents['JOSé.RPT'], RECORD);
      assert.equal(files.contents['ZOë.RPT'], '');

      // The program finds the report again by the name typed.
      const listing = await steps.listReport(d, 'josé');
      assert.ok(listing.some((row) => /A\+ {4}100 %.*CAT\.FIL/.test(row)), listing.join('\n'));

      const zip = await page.evaluate(() => Array.from(window.klovixPage.classZip()));
      assert.deepEqual(centralNames(zip), ['CAT.FIL', 'JOS\x82.RPT', 'KLOVIX10.MHZ', 'ZO\x89.RPT']
        .map((name) => ({ flags: 0, name: latin1(name) })));
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('a class zipped on the desktop comes in with its students and nothing else',
       async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    try {
      execFileSync('zip', ['-v'], { stdio: 'ignore' });
    } catch {
      return t.skip('zip is not installed');
    }
    const dir = tempDir();
    const page = await harness.openPage(rig.browser, `${rig.server.url}?time-scale=0`);
    try {
      // A desktop class directory, as the desktop edition names its files,
      // with a stray file and a folder beside them.
      const record = '"01-02-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
      const klass = path.join(dir, 'class');
      fs.mkdirSync(path.join(klass, 'docs'), { recursive: true });
      fs.writeFileSync(path.join(klass, 'CAT.FIL'), '"CAT"\r\n');
      fs.writeFileSync(Buffer.concat([latin1(`${klass}/`), latin1('JOS\x82.RPT')]), record);
      fs.writeFileSync(path.join(klass, 'README.txt'), 'for the teacher\n');
      fs.writeFileSync(path.join(klass, 'docs', 'NOTES.TXT'), 'notes\n');
      execFileSync('zip', ['-q', '-r', path.join(dir, 'class.zip'), '.'], { cwd: klass });

      const d = new WebDriver(page);
      await steps.firstStart(d);
      const strays = KlovixZip.write([{ name: 'README.txt', data: new Uint8Array(latin1('hi')) }]);
      const refused = await page.evaluate((archive) => window.klovixPage
        .importZip(new Uint8Array(archive), false).then(() => 'imported', (err) => err.message),
      Array.from(strays));
      assert.equal(refused, 'the archive holds no class files (it holds README.txt)');

      const chooser = await page.$('#import-file');
      await chooser.uploadFile(path.join(dir, 'class.zip'));
      await page.waitForFunction(() => /Imported/.test(document.getElementById('status').textContent),
                                 { timeout: 30000 });
      const status = await page.$eval('#status', (line) => line.textContent);
      assert.match(status, /^Imported 2 files\. Left out what is no class file: /);
      assert.deepEqual(status.replace(/^.*: |\.$/g, '').split(', ').sort(),
                       ['README.txt', 'docs/NOTES.TXT']);

      const files = await pageFiles(page);
      assert.deepEqual(files.names, ['CAT.FIL', 'JOSé.RPT', 'KLOVIX10.MHZ']);
      assert.equal(files.contents['JOSé.RPT'], record);
      const listing = await steps.listReport(d, 'josé');
      assert.ok(listing.some((row) => /B {5}80 %.*CAT\.FIL/.test(row)), listing.join('\n'));

      // The teacher's view reads the same class files.
      await page.goto(`${rig.server.url}?view=teacher`);
      await page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
      const students = await page.evaluate(() => [...document.getElementById('teacher')
        .contentDocument.querySelectorAll('section.student h2')].map((h) => h.textContent));
      assert.deepEqual(students, ['JOSé']);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
