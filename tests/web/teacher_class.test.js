// The class in the teacher's hands, in a real headless Chromium: a school's
// class list enrolled from the teacher view, checked against the desktop's
// `klovix roster` on the same file, and a roster and this week's list set in
// the teacher view of a class folder, as a student's device then finds them.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const { launchBrowser, openPage } = require('./harness.js');
const { startDav, davMissing } = require('./dav_server.js');
const { WebDriver, sleep } = require('./drivers.js');
const steps = require('./session.js');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.env.KLOVIX_WEB_SITE || path.join(root, 'build-web', 'site'));
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));
const latin1 = (text) => Buffer.from(text, 'latin1');

// A school system's export: a header, quoted cells (one with the separator
// inside), accents, two students sharing a first name, one named twice, and
// names no report can hold.
const SCHOOL_CSV = [
  '\ufeff"Student ID","First Name","Last Name","Grade"',
  '1001,"Zoë","Brown",3',
  '1002,"José","García",3',
  '1003,"Ann","Lee",3',
  '1004,"Ann","Kim",3',
  '1005,"Rosa","Díaz",3',
  '1006,"Ann","Lee",3',
  '1007,"Maximiliana","Ng",3',
  '1008,"Bo, Jr","Smith",3',
  '',
].join('\r\n');

// The class before: a list, and ROSA enrolled already with one test.
const CLASS = {
  'CAT.FIL': '"CAT"\r\n',
  'ROSA.RPT': '"01-02-2026","A+",100,1,2,2,0,"CAT.FIL"\r\n',
};

// The code page's letters with accents, for the desktop's names on disk.
const CODE_PAGE_HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑ';
const fromCodePage = (bytes) =>
  [...bytes].map((b) => (b < 0x80 ? String.fromCharCode(b) : CODE_PAGE_HIGH[b - 0x80] || '?'))
    .join('');

let dav = null;
let browser = null;
let skip = null;

before(async () => {
  if (!fs.existsSync(path.join(site, 'klovix.wasm'))) {
    throw new Error(`${site} holds no web build: run scripts/build-web.sh first`);
  }
  skip = davMissing();
  if (!skip && !fs.existsSync(nativeBinary)) skip = `no desktop build at ${nativeBinary}`;
  if (skip) return console.log(`# skipping the teacher's class tests: ${skip}`);
  // A copy the server's user may read.
  const siteCopy = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-site-'));
  fs.chmodSync(siteCopy, 0o755);
  for (const name of fs.readdirSync(site)) {
    const from = path.join(site, name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(siteCopy, name));
  }
  dav = await startDav({ site: siteCopy });
  dav.siteCopy = siteCopy;
  try {
    browser = await launchBrowser();
  } catch (err) {
    skip = `chromium cannot start: ${err.message.split('\n')[0]}`;
    console.log(`# skipping the teacher's class tests: ${skip}`);
  }
});

after(async () => {
  if (browser) await browser.close();
  if (dav) {
    await dav.close();
    fs.rmSync(dav.siteCopy, { recursive: true, force: true });
  }
});

function classDir(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-roster-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), latin1(text));
  return dir;
}

// The desktop's command in `dir`: its standard output and error, by lines.
function desktop(dir, args) {
  const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  const run = spawnSync(nativeBinary, args, { cwd: dir, env, encoding: 'utf8' });
  const lines = (text) => text.split('\n').filter((line) => line);
  return { status: run.status, out: lines(run.stdout), err: lines(run.stderr) };
}

// The desktop's class files, by the names the web edition gives them.
function desktopFiles(dir) {
  const files = {};
  for (const name of fs.readdirSync(dir, { encoding: 'buffer' })) {
    if (name.toString('latin1') === 'school.csv') continue;
    const full = Buffer.concat([Buffer.from(`${dir}/`), name]);
    files[fromCodePage(name)] = fs.readFileSync(full).toString('latin1');
  }
  return files;
}

// The page's class files, once every change is kept.
const pageFiles = (page) => page.evaluate(async () => {
  const { fs: FS, classPath } = window.klovixPage;
  await window.klovixPage.whenSaved();
  const files = {};
  for (const name of FS.readdir(classPath)) {
    if (name.startsWith('.')) continue;
    const full = `${classPath}/${name}`;
    if (FS.isFile(FS.stat(full).mode)) {
      files[name] = Array.from(FS.readFile(full)).map((b) => String.fromCharCode(b)).join('');
    }
  }
  return files;
});

const toolsShown = (page) =>
  page.waitForFunction(() => window.klovixPage.classToolsShown && window.klovixPage.teacherShown,
                       { timeout: 30000 });

// Clicks `selector`, which saves a change and opens the view again.
async function changeAndReload(page, selector) {
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click(selector)]);
  await toolsShown(page);
}

// The class `files` imported into the page's browser, then its teacher view.
async function teacherView(page, files) {
  await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
  const archive = KlovixZip.write(Object.entries(files).map(([name, data]) =>
    ({ name, data: new Uint8Array(latin1(data)), mtime: new Date() })));
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await page.goto(`${dav.url}?view=teacher`);
  await toolsShown(page);
}

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);

// The page's preview once it shows `shows`, its lines split as the desktop
// writes them: the students to standard output, the rest to standard error.
async function previewLines(page, shows) {
  await page.waitForFunction((want) =>
    document.getElementById('roster-preview').textContent.includes(want), { timeout: 30000 }, shows);
  const lines = (await text(page, '#roster-preview')).split('\n').filter((line) => line);
  const toErr = (line) => line.startsWith('klovix roster: ') || /^[^:]+:\d+: "/.test(line);
  return { out: lines.filter((line) => !toErr(line)), err: lines.filter(toErr) };
}

test('a school\'s class list enrolls in the teacher view as klovix roster enrolls it',
  async (t) => {
    if (skip) return t.skip(skip);
    const page = await openPage(browser, dav.url, { viewport: { width: 1024, height: 800 } });
    try {
      await teacherView(page, CLASS);
      const before = await pageFiles(page);
      const dir = classDir(CLASS);

      // A file whose name would be an option, or standard input, is read
      // as the file it is.
      for (const name of ['-', '--on']) {
        const odd = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-list-')), name);
        fs.writeFileSync(odd, 'Ann\nA.B\n');
        await (await page.$('#roster-file')).uploadFile(odd);
        const shown = await previewLines(page, `./${name}:2: "A.B" cannot be a student's name`);
        assert.deepEqual(shown.out, ['ANN.RPT: would be enrolled']);
      }

      // Pasted names of which none can be a student's: nothing to enrol.
      await page.type('#roster-text', 'Maximiliana\n');
      await page.click('#roster-preview-button');
      const none = await previewLines(page, 'no student\'s name');
      fs.writeFileSync(path.join(dir, 'class-list.txt'), 'Maximiliana\n');
      const refused = desktop(dir, ['roster', '--dry-run', 'class-list.txt']);
      fs.rmSync(path.join(dir, 'class-list.txt'));
      assert.equal(refused.status, 1);
      assert.deepEqual(none, { out: [], err: refused.err });
      assert.equal(await page.$eval('#roster-enrol', (button) => button.disabled), true);
      const csv = path.join(dir, 'school.csv');
      fs.writeFileSync(csv, SCHOOL_CSV);
      const input = await page.$('#roster-file');
      await input.uploadFile(csv);
      const preview = await previewLines(page, 'ROSA.RPT');
      const dryRun = desktop(dir, ['roster', '--dry-run', 'school.csv']);
      assert.deepEqual(preview, { out: dryRun.out, err: dryRun.err });
      // The preview says something worth comparing, and nothing was written.
      assert.ok(preview.out.includes('ROSA.RPT: already enrolled'), preview.out.join('\n'));
      assert.equal(preview.err.length, 4, preview.err.join('\n'));
      assert.deepEqual(await pageFiles(page), before);

      await changeAndReload(page, '#roster-enrol');
      const enrolled = desktop(dir, ['roster', 'school.csv']);
      assert.equal(enrolled.status, 0);
      assert.deepEqual(await pageFiles(page), desktopFiles(dir));
      // The view shown again says what was done, and lists the students.
      assert.equal(await text(page, '#class-tools-line'), enrolled.out.at(-1));
      const overview = await page.evaluate(() =>
        document.getElementById('teacher').contentDocument.body.textContent);
      for (const line of enrolled.out.slice(0, -1)) {
        assert.ok(overview.includes(line.split('.RPT')[0]), `${line} not in the overview`);
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

test('with a teacher\'s word set in the older form, neither the view nor keys 1, 4 and 9 open',
  async (t) => {
  if (skip) return t.skip(skip);
  const page = await openPage(browser, dav.url);
  try {
    const word = '"TEACHER WORD","$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaA"\r\n';
    const files = { ...CLASS, 'KLOVIX.CLS': word };
    await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
    const archive = KlovixZip.write(Object.entries(files).map(([name, data]) =>
      ({ name, data: new Uint8Array(latin1(data)), mtime: new Date() })));
    await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                        Array.from(archive));
    // The view asks for the word on the program's screen before it shows
    // anything, and says it cannot be checked here: the student's program.
    await page.goto(`${dav.url}?view=teacher&time-scale=0`);
    const view = new WebDriver(page);
    await view.waitFor("Please Enter the ( TEACHER'S WORD ) ? ");
    await steps.line(view, 'secret');
    await view.waitFor("The teacher's word cannot be checked here");
    await view.waitFor('set the word again with klovix teacher-word --set to check it here');
    await view.press('x');
    await view.waitFor('Ver. - 1.0');
    assert.equal(await page.$('#teacher'), null);
    assert.deepEqual(await pageFiles(page), files);

    // The program on the same class: the keys that would change it ask for
    // the word, and say it cannot be checked here.
    const d = new WebDriver(page);
    await steps.firstStart(d);
    for (const key of ['1', '4', '9']) {
      await d.press(key);
      await d.waitFor("Please Enter the ( TEACHER'S WORD ) ? ");
      await steps.line(d, 'secret');
      await d.waitFor("The teacher's word cannot be checked here");
      await d.press('x');
      await d.waitFor(steps.MENU);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

// Empties the class folder `name` and puts `files` in it.
async function freshFolder(name, files) {
  const url = `${dav.url}dav/${name}/`;
  await fetch(url, { method: 'DELETE' });
  assert.equal((await fetch(url, { method: 'MKCOL' })).status, 201);
  for (const [file, data] of Object.entries(files)) {
    assert.equal((await fetch(url + file, { method: 'PUT', body: latin1(data) })).status, 201);
  }
  return url;
}

const onServer = async (folderUrl, name) => {
  const response = await fetch(folderUrl + name, { cache: 'no-store' });
  return response.status === 200 ? Buffer.from(await response.arrayBuffer()).toString('latin1') : null;
};

async function waitOnServer(folderUrl, name, pattern) {
  for (let tries = 0; ; tries++) {
    const data = await onServer(folderUrl, name);
    if (data !== null && pattern.test(data)) return data;
    if (tries > 200) throw new Error(`${name} on the server is ${JSON.stringify(data)}`);
    await sleep(100);
  }
}

test('a roster and this week\'s list set in the teacher view reach a student\'s device',
  async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('week', {
      'KLOVIX10.MHZ': '33\r\n', 'CAT.FIL': '"CAT"\r\n', 'DOG.FIL': '"DOG"\r\n',
    });
    const query = `class=${encodeURIComponent('dav/week/')}`;
    const teacher = await openPage(browser, `${dav.url}?view=teacher&${query}`);
    let student = null;
    try {
      await toolsShown(teacher);
      const lists = await teacher.$$eval('#assign-list option', (all) =>
        all.map((o) => [o.value, o.textContent]));
      assert.deepEqual(lists, [['', 'none'], ['CAT', 'CAT'], ['DOG', 'DOG']]);
      // Pasted names, more than the name choice's page holds.
      const kids = Array.from({ length: 75 }, (_, i) => `Kid${i + 1}`);
      await teacher.$eval('#roster-text', (area, names) => {
        area.value = names;
        area.dispatchEvent(new Event('input'));
      }, ['Ann', 'Ben', 'Cleo', ...kids].join('\n'));
      await teacher.click('#roster-preview-button');
      const preview = await previewLines(teacher, 'CLEO');
      assert.equal(preview.out.length, 78);
      assert.deepEqual(preview.out.slice(0, 3), ['ANN.RPT: would be enrolled',
                                                 'BEN.RPT: would be enrolled',
                                                 'CLEO.RPT: would be enrolled']);
      await changeAndReload(teacher, '#roster-enrol');
      await teacher.select('#assign-list', 'DOG');
      await changeAndReload(teacher, '#assign-make');
      assert.match(await text(teacher, '#class-tools-line'),
                   /^DOG\.FIL is this week's list from \d\d-\d\d-\d{4} on \(klovix assign --none ends it\)\.$/);
      assert.equal(await teacher.$eval('#assign-list', (s) => s.value), 'DOG');
      await teacher.evaluate(() => window.klovixPage.whenSent());
      await waitOnServer(folder, 'KLOVIX.CLS', /DOG\.FIL/);
      assert.equal(await onServer(folder, 'BEN.RPT'), '');

      // The student's device: the names to choose from, and the list offered.
      const page = await openPage(browser, `${dav.url}?time-scale=0&${query}`,
                                  { viewport: { width: 800, height: 640 } });
      student = new WebDriver(page);
      await student.waitFor('Ver. - 1.0', 30000);
      await page.waitForFunction(() => window.klovixPage.fs.readdir('/klovix').includes('KLOVIX.CLS'),
                                 { timeout: 30000 });
      await student.press('x');
      await student.waitFor(steps.MENU);
      await student.press('6');
      const names = await student.waitFor('Type your number or the first letters');
      for (const name of ['ANN', 'BEN', 'CLEO']) assert.ok(names.some((row) => row.includes(name)));
      // Each of the choice's keys reaches the program.
      // The number shows as typed; the next key moves on from CLEO.
      await student.type('3');
      await student.waitFor('Please Enter Your ( NAME ) ? 3');
      await student.press('ArrowDown');
      await student.waitFor('Please Enter Your ( NAME ) ? KID1');
      await student.press('PageDown');
      await student.waitFor('Page 2 of 2');
      await student.press('PageUp');
      await student.waitFor('Page 1 of 2');
      await student.waitFor('Please Enter Your ( NAME ) ? ANN');
      await student.press('ArrowDown');
      await student.waitFor('Please Enter Your ( NAME ) ? BEN');
      await student.press('Enter');
      await student.waitFor("This week's list is DOG");
      await student.press('Enter');
      await student.waitFor('Hit Key to Start');
      await steps.answerTest(student, ['DOG']);
      await steps.continueToMenu(student);
      await page.evaluate(() => window.klovixPage.whenSent());
      await waitOnServer(folder, 'BEN.RPT', /"DOG\.FIL"\r\n$/);

      // The teacher's overview shows who has taken it.
      await teacher.reload();
      await toolsShown(teacher);
      // The view shows its copy at once, and the folder's news once they come.
      await teacher.waitForFunction(() => document.getElementById('assign-takers').textContent
        .includes(': 1 of 78 '), { timeout: 30000 });
      const takers = await text(teacher, '#assign-takers');
      assert.match(takers, /^This week's list DOG\.FIL \(assigned \d\d-\d\d-\d{4}\): 1 of 78 students have taken it\n/);
      assert.match(takers, /\n {2}Taken: {3}BEN\n {2}Not yet: ANN, CLEO, KID1, /);
      assert.deepEqual([teacher.problems, page.problems], [[], []]);
    } finally {
      if (student) await student.page.close();
      await teacher.close();
    }
  });
