// The teacher view of a class that keeps missed words, in a real headless
// Chromium: the class's hardest words, each student's words to practise, and
// a practice list made from the page, all checked against the desktop's own
// commands on the same files.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const harness = require('./harness.js');

const root = path.resolve(__dirname, '../..');
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));

const record = (date, score) => `"${date}","B",${score},1,2,2,1,"CAT.FIL"\r\n`;
const entry = (date, word, wrong) => `"${date}","10:00:00","CAT.FIL","${word}",${wrong}\r\n`;

// KIM missed CAT in both tests and FOX in the second; EAR was missed, then
// spelled right at once, so it is no word to practise. ANN missed nothing.
// The third student's name and word are markup.
const CLASS = {
  'WORDLOG.ON': '"MISSED WORDS ARE KEPT"\r\n',
  'CAT.FIL': '"CAT"\r\n"DOG"\r\n"EAR"\r\n"FOX"\r\n',
  'KIM.RPT': record('01-02-2026', 60) + record('01-03-2026', 80),
  'KIM.WRD': entry('01-02-2026', 'CAT', 2) + entry('01-02-2026', 'DOG', 0) +
    entry('01-02-2026', 'EAR', 1) + entry('01-03-2026', 'CAT', 1) +
    entry('01-03-2026', 'EAR', 0) + entry('01-03-2026', 'FOX', 1),
  'ANN.RPT': record('01-02-2026', 100),
  'ANN.WRD': entry('01-02-2026', 'CAT', 0) + entry('01-02-2026', 'DOG', 0),
  'AL & CO.RPT': record('01-02-2026', 90),
  'AL & CO.WRD': entry('01-02-2026', '<I>', 1) + entry('01-02-2026', 'CAT', 1),
};

const rig = harness.siteAndBrowser();

function classDir(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-words-'));
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, name), Buffer.from(text, 'latin1'));
  }
  return dir;
}

function desktop(dir, args) {
  const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  return execFileSync(nativeBinary, args, { cwd: dir, env, encoding: 'utf8' });
}

// The rows of the page's table that follows the heading `title`.
function rowsAfter(html, title) {
  const at = html.indexOf(`${title}</h`);
  assert.notEqual(at, -1, `no heading ${title}`);
  const table = html.slice(at, html.indexOf('</table>', at));
  const text = (cell) => cell.replace(/<[^>]*>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&').trim();
  return [...table.matchAll(/<tr[^>]*>([\s\S]*?)<\/tr>/g)].map((row) =>
    [...row[1].matchAll(/<t[hd][^>]*>([\s\S]*?)<\/t[hd]>/g)].map((cell) => text(cell[1])));
}

// The class imported into a fresh browser, then its teacher view.
async function teacherPage(files) {
  const page = await harness.openPage(rig.browser, rig.server.url, { viewport: null });
  await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
  const archive = KlovixZip.write(Object.entries(files).map(([name, text]) =>
    ({ name, data: new Uint8Array(Buffer.from(text, 'latin1')), mtime: new Date() })));
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await page.goto(`${rig.server.url}?view=teacher`);
  await page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
  return { page, problems: page.problems, close: () => page.close() };
}

const frameHtml = (page) =>
  page.evaluate(() => document.getElementById('teacher').contentDocument.body.innerHTML);

test('the teacher view shows the hardest words and each student\'s words to practise',
  async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const { page, problems, close } = await teacherPage(CLASS);
    try {
      const html = await frameHtml(page);
      const dir = classDir(CLASS);
      const hardest = rowsAfter(html, 'Hardest words');
      assert.deepEqual(hardest, rowsAfter(desktop(dir, ['class', '--html', '-']), 'Hardest words'));
      assert.deepEqual(hardest.slice(1, 3).map((row) => row[0]), ['CAT', '<I>']);
      // Under each student's chart, as `klovix student NAME --html` has them.
      const sections = await page.evaluate(() => [...document.getElementById('teacher')
        .contentDocument.querySelectorAll('section.student')].map((s) => ({
        name: s.querySelector('h2').textContent,
        practise: [...s.querySelectorAll('h3')].map((h) => h.textContent),
        words: [...s.querySelectorAll('h3 ~ table tbody tr td:first-child')].map((td) => td.textContent),
      })));
      assert.deepEqual(sections.map((s) => [s.name, s.practise, s.words]), [
        ['AL & CO', ['Words to practise'], ['<I>', 'CAT']],
        ['ANN', ['Words to practise'], []],
        ['KIM', ['Words to practise'], ['CAT', 'FOX']],
      ]);
      const kim = desktop(dir, ['student', 'KIM', '--html', '-']);
      const shownKim = html.slice(html.indexOf('<h2>KIM</h2>'));
      assert.deepEqual(rowsAfter(shownKim, 'Words to practise'), rowsAfter(kim, 'Words to practise'));
      // Nothing from a file became markup.
      assert.equal(await page.evaluate(() => document.getElementById('teacher')
        .contentDocument.querySelectorAll('i').length), 0);
      const options = await page.$$eval('#practice-student option', (list) =>
        list.map((o) => o.textContent));
      assert.deepEqual(options, ['AL & CO', 'ANN', 'KIM']);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });

test('the teacher view makes a student\'s practice list as klovix practice does', async (t) => {
  if (rig.noBrowser) return t.skip(rig.noBrowser);
  if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
  const { page, problems, close } = await teacherPage(CLASS);
  const dir = classDir(CLASS);
  const listBytes = (name) => page.evaluate((file) => {
    try {
      return Array.from(window.klovixPage.fs.readFile(`${window.klovixPage.classPath}/${file}`));
    } catch (err) {
      return null;
    }
  }, name);
  // By keyboard, as a teacher would: the form's fields in turn, Enter to make.
  const make = async (student, list, tests) => {
    await page.select('#practice-student', student);
    await page.focus('#practice-list');
    await page.$eval('#practice-list', (input) => { input.value = ''; });
    await page.keyboard.type(list);
    await page.keyboard.press('Tab');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type(String(tests));
    await page.$eval('#practice-line', (line) => { line.textContent = ''; });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('practice-line').textContent);
    return page.$eval('#practice-line', (line) => line.textContent);
  };
  try {
    assert.equal(await page.$eval('#practice', (form) => form.hidden), false);
    assert.equal(await make('KIM', 'kimp', 5), 'KIMP.FIL: 2 words from the last 2 tests of KIM');
    desktop(dir, ['practice', 'KIM', 'KIMP']);
    const kimp = Array.from(fs.readFileSync(path.join(dir, 'KIMP.FIL')));
    assert.deepEqual(await listBytes('KIMP.FIL'), kimp);
    assert.equal(Buffer.from(kimp).toString('latin1'), '"CAT"\r\n"FOX"\r\n');
    // The list is a class file like the others: it is in the exported zip.
    const zip = new Uint8Array(await page.evaluate(() => Array.from(window.klovixPage.classZip())));
    assert.ok((await KlovixZip.read(zip)).some((f) => f.name === 'KIMP.FIL'));

    // The list there is kept unless the teacher says to replace it.
    await page.evaluate(() => {
      window.confirm = () => false;
    });
    assert.equal(await make('AL & CO', 'KIMP', 5), 'KIMP.FIL is kept as it was; no list made');
    assert.deepEqual(await listBytes('KIMP.FIL'), kimp);
    await page.evaluate(() => {
      window.confirm = () => true;
    });
    assert.equal(await make('AL & CO', 'KIMP', 5), 'KIMP.FIL: 2 words from the last test of AL & CO');
    assert.equal(Buffer.from(await listBytes('KIMP.FIL')).toString('latin1'), '"<I>"\r\n"CAT"\r\n');

    // Nothing made, and the one line that says why.
    const refused = [
      ['KIM', 'kim2', 1, 'KIM2.FIL: 2 words from the last test of KIM'],
      ['ANN', 'annp', 5, 'no word to practise from the last test of ANN, no list made'],
      ['KIM', 'a.b', 5, /^a\.b is not a list name: /],
      ['KIM', 'löng', 5, /^löng is not a list name: /],
    ];
    for (const [student, list, tests, line] of refused) {
      const shown = await make(student, list, tests);
      if (typeof line === 'string') assert.equal(shown, line);
      else assert.match(shown, line);
    }
    assert.equal(await listBytes('ANNP.FIL'), null);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test('the teacher view of a class with no reports says so in its own words', async (t) => {
  if (rig.noBrowser) return t.skip(rig.noBrowser);
  const { page, problems, close } = await teacherPage({ 'CAT.FIL': '"CAT"\r\n' });
  try {
    const shown = await page.evaluate(() => ({
      empty: document.getElementById('teacher-empty')?.textContent,
      frame: !!document.getElementById('teacher'),
      status: document.getElementById('status').textContent,
      speech: !document.getElementById('speech').closest('label').hidden,
    }));
    assert.match(shown.empty, /^This class has no student reports yet\./);
    assert.deepEqual([shown.frame, shown.status, shown.speech], [false, '', false]);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
