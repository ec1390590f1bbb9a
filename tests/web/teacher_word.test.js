// The teacher's word in a real headless Chromium: a word the desktop's
// `klovix teacher-word` set is asked for at keys 1, 4 and 9 and before the
// teacher view, checked by the page's Web Crypto; and a word changed in the
// teacher view is the one the desktop then checks.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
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
const { WebDriver } = require('./drivers.js');
const steps = require('./session.js');

const root = path.resolve(__dirname, '../..');
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));
const rig = harness.siteAndBrowser();

const QUESTION = "Please Enter the ( TEACHER'S WORD ) ? ";
const latin1 = (text) => Buffer.from(text, 'latin1');

// The desktop's command in `dir`, the answers on standard input.
function desktop(dir, args, input) {
  const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
  const run = spawnSync(nativeBinary, args, { cwd: dir, env, input, encoding: 'utf8' });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

// A class whose teacher's word "owl7" the desktop set: its files.
function classWithDesktopWord() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-word-'));
  try {
    const set = desktop(dir, ['teacher-word', '--set'], 'owl7\nowl7\n');
    assert.equal(set.status, 0, set.err);
    const settings = fs.readFileSync(path.join(dir, 'KLOVIX.CLS'), 'latin1');
    assert.match(settings, /^"TEACHER WORD","\$pbkdf2-sha256\$i=600000\$[^"]+"\r\n$/);
    return { 'KLOVIX.CLS': settings, 'CAT.FIL': '"CAT"\r\n', 'ANN.RPT': '' };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A page of its own with `files` as the browser's class, opened at `query`.
async function pageWithClass(files, query, options = {}) {
  const page = await harness.openPage(rig.browser, rig.server.url, options);
  await page.waitForFunction(() => window.klovixPage.klass, { timeout: 30000 });
  const archive = KlovixZip.write(Object.entries(files).map(([name, data]) =>
    ({ name, data: new Uint8Array(latin1(data)), mtime: new Date() })));
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await page.goto(`${rig.server.url}?${query}`);
  return page;
}

// Three wrong words at the question on the screen, up to the key after.
async function threeWrong(d) {
  await d.waitFor(QUESTION);
  await steps.line(d, 'owl8');
  await d.waitFor('Wrong word, try again');
  await steps.line(d, 'OWL7');
  await steps.line(d, 'owl');
  await d.waitFor('Wrong word three times');
  await d.press('x');
}

test('keys 1, 4 and 9 ask for the word the desktop set, and three wrong tries go back',
  async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const page = await pageWithClass(classWithDesktopWord(), 'time-scale=0');
    try {
      const d = new WebDriver(page);
      await steps.firstStart(d);
      for (const key of ['1', '4', '9']) {
        await d.press(key);
        await threeWrong(d);
        await d.waitFor(steps.MENU);
      }
      await d.press('4');
      await d.waitFor(QUESTION);
      await steps.line(d, 'owl7');
      await d.waitFor('Enter NAME of File you want to ( DELETE ) ? ');
      await steps.line(d, 'CAT');
      await page.waitForFunction(() => !window.klovixPage.fs.readdir('/klovix').includes('CAT.FIL'),
                                 { timeout: 15000 });
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

test('without Web Crypto (a page not opened over https) the word cannot be checked',
  async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const beforeLoad = (page) => page.evaluateOnNewDocument(() => {
      Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined });
    });
    const page = await pageWithClass(classWithDesktopWord(), 'time-scale=0', { beforeLoad });
    try {
      const d = new WebDriver(page);
      await steps.firstStart(d);
      await d.press('1');
      await d.waitFor(QUESTION);
      await steps.line(d, 'owl7');
      await d.waitFor("The teacher's word cannot be checked here");
      await d.waitFor('the page must be opened over https to check the word');
      await d.press('x');
      await d.waitFor(steps.MENU);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

const toolsShown = (page) =>
  page.waitForFunction(() => window.klovixPage.classToolsShown && window.klovixPage.teacherShown,
                       { timeout: 30000 });
const text = (page, selector) => page.$eval(selector, (node) => node.textContent);

// The class settings file of the page, once every change is kept.
const pageSettings = (page) => page.evaluate(async () => {
  await window.klovixPage.whenSaved();
  const bytes = window.klovixPage.fs.readFile('/klovix/KLOVIX.CLS');
  return Array.from(bytes).map((b) => String.fromCharCode(b)).join('');
});

// Types the words into the view's form and presses `button`; resolves once
// the view has opened again after a change, or at once after a refusal.
async function wordForm(page, words, button, { reloads = true } = {}) {
  for (const [id, word] of Object.entries(words)) await page.type(`#${id}`, word);
  if (!reloads) return page.click(button);
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click(button)]);
  await toolsShown(page);
}

test('the teacher view asks for the word first, and a word changed there is the desktop\'s',
  async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const page = await pageWithClass(classWithDesktopWord(), 'view=teacher&time-scale=0');
    try {
      const d = new WebDriver(page);
      // Three wrong tries: the student's program, and nothing of the view.
      await threeWrong(d);
      await d.waitFor('Ver. - 1.0');
      assert.equal(await page.$('#teacher'), null);
      assert.equal(await page.evaluate(() => window.klovixPage.inTeacherView), false);

      await page.goto(`${rig.server.url}?view=teacher&time-scale=0`);
      await d.waitFor(QUESTION);
      await steps.line(d, 'owl7');
      await toolsShown(page);
      const enabled = await page.$$eval('#class-tools input, #class-tools button', (all) =>
        all.filter((node) => !node.disabled && !node.hidden).map((node) => node.id));
      assert.deepEqual(enabled.filter((id) => id.startsWith('word-')),
                       ['word-current', 'word-new', 'word-again', 'word-set', 'word-clear']);
      // Opened again in this tab, the view does not ask again.
      await page.reload();
      await toolsShown(page);

      // The current word first: a wrong one changes nothing.
      const before = await pageSettings(page);
      await wordForm(page, { 'word-current': 'nope', 'word-new': 'fox8', 'word-again': 'fox8' },
                     '#word-set', { reloads: false });
      await page.waitForFunction(() => document.getElementById('class-tools-line').textContent
        .includes('not the teacher\'s word'), { timeout: 30000 });
      assert.equal(await page.$eval('#word-new', (input) => input.value), '');
      assert.equal(await pageSettings(page), before);

      await wordForm(page, { 'word-current': 'owl7', 'word-new': 'fox8', 'word-again': 'fox8' },
                     '#word-set');
      assert.equal(await text(page, '#class-tools-line'),
                   'The teacher\'s word is set: Make File, Delete File and Delete Report ask for it.');
      const settings = await pageSettings(page);
      assert.match(settings, /^"TEACHER WORD","\$pbkdf2-sha256\$i=600000\$[^"]+"\r\n$/);
      assert.notEqual(settings, before);

      // The desktop checks the page's word: the old one is refused, the new
      // one clears it.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-word-'));
      try {
        fs.writeFileSync(path.join(dir, 'KLOVIX.CLS'), latin1(settings));
        const old = desktop(dir, ['teacher-word', '--clear'], 'owl7\n');
        assert.equal(old.status, 1, old.err);
        assert.match(old.err, /that is not the teacher's word/);
        const cleared = desktop(dir, ['teacher-word', '--clear'], 'fox8\n');
        assert.equal(cleared.status, 0, cleared.err);
        assert.equal(fs.existsSync(path.join(dir, 'KLOVIX.CLS')), false);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }

      // Cleared in the view: the class has no word, and the file goes.
      await wordForm(page, { 'word-current': 'fox8' }, '#word-clear');
      assert.equal(await text(page, '#class-tools-line'),
                   'The teacher\'s word is removed: every menu key is open to all.');
      assert.equal(await page.evaluate(() =>
        window.klovixPage.fs.readdir('/klovix').includes('KLOVIX.CLS')), false);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

// The program's own answers to the view's calls, asked past the page's
// controls.
const programAnswers = (page, calls) => page.evaluate(async (calls) => {
  const said = [];
  const own = window.KlovixTeacherClass.answered;
  window.KlovixTeacherClass.answered = (code, line) => said.push([code, line]);
  try {
    for (const [name, types, args] of calls) {
      await window.Module.ccall(name, null, types, args, { async: true });
    }
  } finally {
    window.KlovixTeacherClass.answered = own;
  }
  return said;
}, calls);

test('a word that came after the view opened closes its controls, and the program refuses too',
  async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const files = classWithDesktopWord();
    const page = await pageWithClass({ 'CAT.FIL': files['CAT.FIL'], 'ANN.RPT': '' },
                                     'view=teacher');
    try {
      await toolsShown(page);
      // As another device's change would arrive.
      await page.evaluate((settings) => {
        window.klovixPage.fs.writeFile('/klovix/KLOVIX.CLS', settings);
        window.klovixPage.fs.mkdir('/class-list');
        window.klovixPage.fs.writeFile('/class-list/names.txt', 'Ben\n');
      }, files['KLOVIX.CLS']);
      const answers = await programAnswers(page, [
        ['klovix_class_roster', ['string', 'string', 'number'], ['/class-list', 'names.txt', 0]],
        ['klovix_class_assign', ['string'], ['CAT']],
        ['klovix_class_teacher_word', ['string', 'string', 'string', 'number'],
         ['owl7', 'fox8', 'fox8', 1]],
        ['klovix_class_lists', [], []],
      ]);
      const closed = [1, 'The teacher\'s word has not been given here: open the teacher view again\n'];
      assert.deepEqual(answers, [closed, closed, closed, [0, '\nword\nCAT\n']]);
      assert.equal(await page.evaluate(() =>
        window.klovixPage.fs.readdir('/klovix').includes('BEN.RPT')), false);
      // Opened again, the view asks for it.
      await page.reload();
      await new WebDriver(page).waitFor(QUESTION);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
