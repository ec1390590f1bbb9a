// Lists made from documents in the web teacher view, in a real headless
// Chromium: the same documents, texts and refused files through the page's
// form and through the desktop's `klovix import` give the same preview and
// the same list bytes.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const harness = require('./harness.js');

const root = path.resolve(__dirname, '../..');
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));
const PASTED = '(pasted text)';

const rig = harness.siteAndBrowser();
let documents = null;
const made = [];
const madeDir = (prefix) => {
  made.push(fs.mkdtempSync(path.join(os.tmpdir(), prefix)));
  return made[made.length - 1];
};
after(() => {
  for (const dir of made) fs.rmSync(dir, { recursive: true, force: true });
});

// The desktop tests' documents (python3-docx, python3-odf), and texts in the
// encodings a teacher's computer saves.
before(() => {
  documents = madeDir('klovix-import-docs-');
  execFileSync('/usr/bin/python3',
               [path.join(root, 'tests/teacher/documents/make_documents.py'), documents]);
  // A short line in no heading style just before a list is its heading only
  // when the reader marks the list's items as such.
  execFileSync('/usr/bin/python3', ['-c', `
import sys, docx
from odf.opendocument import OpenDocumentText
from odf.text import List, ListItem, P
words = ["cat", "dog"]
document = docx.Document()
document.add_paragraph("Animals")
for word in words:
    document.add_paragraph(word, style="List Bullet")
document.save(sys.argv[1] + "/animals.docx")
text = OpenDocumentText()
text.text.addElement(P(text="Animals"))
items = List()
for word in words:
    item = ListItem()
    item.addElement(P(text=word))
    items.addElement(item)
text.text.addElement(items)
text.save(sys.argv[1] + "/animals.odt")
`, documents]);
  const week = 'Week 3\r\n1. caf\xe9\r\n2. na\xefve\r\n3. don\x92t\r\n';
  fs.writeFileSync(path.join(documents, 'week-1252.txt'), Buffer.from(week, 'latin1'));
  const utf16 = Buffer.from('\ufeffFruit\nbanana\npi\u00f1a\n', 'utf16le');
  fs.writeFileSync(path.join(documents, 'fruit-utf16.txt'), utf16);
});

function desktop(dir, args) {
  const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  const run = spawnSync(nativeBinary, args, { cwd: dir, env, encoding: 'utf8' });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

// The desktop's import of `file` (in `documents`, or the pasted text
// written to a file named as the page names it) into a class of its own.
function desktopImport(source, list, options = []) {
  const dir = madeDir('klovix-import-class-');
  const name = source.paste === undefined ? source.file : PASTED;
  if (source.paste === undefined) fs.copyFileSync(path.join(documents, name), path.join(dir, name));
  else fs.writeFileSync(path.join(dir, name), source.paste);
  const dryRun = desktop(dir, ['import', '--dry-run', ...options, name, list]);
  const saved = desktop(dir, ['import', ...options, name, list]);
  const file = path.join(dir, `${list.toUpperCase()}.FIL`);
  return { dryRun, saved, bytes: fs.existsSync(file) ? Array.from(fs.readFileSync(file)) : null };
}

// A fresh browser's teacher view of a class with one list and no reports.
async function teacherPage() {
  const page = await harness.openPage(rig.browser, rig.server.url, { viewport: null });
  await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
  const archive = KlovixZip.write([{ name: 'CAT.FIL', data: new Uint8Array(Buffer.from('"CAT"\r\n')),
                                     mtime: new Date() }]);
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await page.goto(`${rig.server.url}?view=teacher`);
  await page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
  return page;
}

// The form as a teacher fills it: a file chosen, or the words pasted.
async function fill(page, source, list) {
  if (source.paste === undefined) {
    const chooser = await page.$('#list-import-file');
    await chooser.uploadFile(path.join(documents, source.file));
  } else {
    await page.$eval('#list-import-text', (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event('input'));
    }, source.paste);
  }
  await page.$eval('#list-import-name', (input, name) => { input.value = name; }, list);
}

// Presses a button of the form and waits for the step to end.
async function press(page, id) {
  await page.click(id);
  await page.waitForFunction(() => !document.getElementById('list-import-save').disabled);
  return page.evaluate(() => ({
    line: document.getElementById('list-import-line').textContent,
    words: document.getElementById('list-import-words').textContent,
    notes: document.getElementById('list-import-notes').textContent,
  }));
}

const listBytes = (page, name) => page.evaluate((file) => {
  try {
    return Array.from(window.klovixPage.fs.readFile(`${window.klovixPage.classPath}/${file}`));
  } catch (err) {
    return null;
  }
}, name);

const withoutCommand = (text) => text.trim().split('\n').pop().replace(/^klovix import: /, '');

const SOURCES = [
  { file: 'week.docx', list: 'wdocx' },
  { file: 'week.odt', list: 'wodt' },
  { file: 'animals.docx', list: 'adocx' },
  { file: 'animals.odt', list: 'aodt' },
  { file: 'week-1252.txt', list: 'w1252' },
  { file: 'fruit-utf16.txt', list: 'fruit' },
  // A heading before a bulleted block, a separator, a combining accent, a
  // zero-width mark, and markup that must stay text.
  { paste: 'Animals\n- cat\n- e\u0301lan\n---\nsch\u200bool\n<b>bold</b> is no word here\n',
    list: 'pasted' },
  { file: 'words.pdf', list: 'wpdf', refused: true },
  { file: 'photos.zip', list: 'wzip', refused: true },
];

test('the web teacher view makes the desktop\'s list from each document', async (t) => {
  if (rig.noBrowser) return t.skip(rig.noBrowser);
  if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
  const page = await teacherPage();
  try {
    assert.equal(await page.$eval('#list-import', (form) => form.hidden), false);
    for (const source of SOURCES) {
      const what = source.file || 'the pasted text';
      const expected = desktopImport(source, source.list);
      await fill(page, source, source.list);
      const preview = await press(page, '#list-import-preview');
      assert.equal(preview.words, expected.dryRun.out, `${what}: the preview's words`);
      assert.equal(preview.notes, expected.dryRun.err, `${what}: the preview's lines`);
      // What the documents hold reaches the page as text only.
      assert.equal(await page.$$eval('#list-import-shown *', (all) => all.length), 2);
      const saved = await press(page, '#list-import-save');
      const desktopLine = withoutCommand(expected.saved.status === 0 ? expected.saved.out
                                                                      : expected.saved.err);
      assert.equal(saved.line, desktopLine, `${what}: the line after saving`);
      const name = `${source.list.toUpperCase()}.FIL`;
      assert.deepEqual(await listBytes(page, name), expected.bytes, `${what}: the list's bytes`);
      assert.equal(expected.bytes === null, !!source.refused, `${what}: refused on the desktop`);
    }
    // The lists are class files like the others: in the exported zip.
    const zip = new Uint8Array(await page.evaluate(() => Array.from(window.klovixPage.classZip())));
    const names = (await KlovixZip.read(zip)).map((file) => file.name);
    assert.deepEqual(names.filter((name) => name !== 'CAT.FIL').sort(),
                     ['ADOCX.FIL', 'AODT.FIL', 'FRUIT.FIL', 'PASTED.FIL', 'W1252.FIL', 'WDOCX.FIL',
                      'WODT.FIL']);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('a list the class has is replaced only when the teacher confirms', async (t) => {
  if (rig.noBrowser) return t.skip(rig.noBrowser);
  if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
  const page = await teacherPage();
  try {
    const cat = await listBytes(page, 'CAT.FIL');
    await page.evaluate(() => {
      window.confirm = () => {
        window.klovixAsked = (window.klovixAsked || 0) + 1;
        return window.klovixConfirm;
      };
    });
    const source = { paste: 'dog\nowl\n' };
    await fill(page, source, 'cat');

    await page.evaluate(() => { window.klovixConfirm = false; });
    assert.equal((await press(page, '#list-import-save')).line, 'CAT.FIL is kept as it was; no list made');
    assert.deepEqual(await listBytes(page, 'CAT.FIL'), cat);

    await page.evaluate(() => { window.klovixConfirm = true; });
    const expected = desktopImport(source, 'cat', ['--replace']);
    assert.equal((await press(page, '#list-import-save')).line, withoutCommand(expected.saved.out));
    assert.deepEqual(await listBytes(page, 'CAT.FIL'), expected.bytes);
    assert.equal(Buffer.from(expected.bytes).toString('latin1'), '"DOG"\r\n"OWL"\r\n');
    assert.equal(await page.evaluate(() => window.klovixAsked), 2);
    // Kept in the browser's storage as any change is: there after a reload.
    await page.reload();
    await page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
    assert.deepEqual(await listBytes(page, 'CAT.FIL'), expected.bytes);

    // A name the class cannot keep on every device, and no name at all.
    for (const [list, line] of [['löng', /^löng is not a list name: /],
                                ['', /^Type the list's name first\.$/]]) {
      await fill(page, source, list);
      assert.match((await press(page, '#list-import-save')).line, line);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});
