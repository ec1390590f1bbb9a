// A first visit to a large class folder: the program starts once the lists,
// the speed file and the settings are in, and a report comes when the
// program needs it. Apache httpd of the tests' own, behind a proxy that can
// hold the answers to the reports' GETs, in one headless Chromium.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');

const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const { launchBrowser } = require('./harness.js');
const devices = require('./devices.js');
const { startDav, davMissing } = require('./dav_server.js');
const steps = require('./session.js');

const { setOffline, waitLine, toMenu } = devices;

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.env.KLOVIX_WEB_SITE || path.join(root, 'build-web', 'site'));

const OLD = '"12-20-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
const NEW = /^"\d\d-\d\d-\d{4}","A\+",100,1,2,2,0,"CAT\.FIL"\r\n$/;
const STUDENTS = 300;
const student = (i) => `S${String(i).padStart(4, '0')}`;

let dav = null;
let browser = null;
let proxy = null;
let skip = null;

// A proxy in front of httpd that holds the GET of a report while
// `hold(name)` says so, until `release()`; it counts the GETs of each name.
function startProxy(target) {
  const state = { hold: () => false, held: [], gets: new Map() };
  state.release = () => {
    state.hold = () => false;
    for (const { go } of state.held.splice(0)) go();
  };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname.split('/').pop());
      if (req.method === 'GET' && /\.RPT$/.test(name)) {
        state.gets.set(name, (state.gets.get(name) || 0) + 1);
        if (state.hold(name)) await new Promise((go) => state.held.push({ name, go }));
      }
      const forward = http.request(`${target}${req.url.slice(1)}`, {
        method: req.method, headers: { ...req.headers, host: new URL(target).host } }, (answer) => {
        res.writeHead(answer.statusCode, answer.statusMessage, answer.headers);
        answer.pipe(res);
      });
      forward.on('error', () => req.socket.destroy());
      forward.end(Buffer.concat(chunks));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    state.url = `http://127.0.0.1:${server.address().port}/`;
    state.close = () => new Promise((done) => {
      state.release();
      server.closeAllConnections();
      server.close(done);
    });
    resolve(state);
  }));
}

before(async () => {
  skip = davMissing();
  if (skip) return console.log(`# skipping the first visit tests: ${skip}`);
  if (!fs.existsSync(path.join(site, 'klovix.wasm'))) {
    throw new Error(`${site} holds no web build: run scripts/build-web.sh first`);
  }
  // A copy the server's workers can read, as in the other class folder tests.
  const served = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'klovix-site-'));
  fs.chmodSync(served, 0o755);
  fs.cpSync(site, served, { recursive: true });
  dav = await startDav({ site: served });
  dav.served = served;
  proxy = await startProxy(dav.url);
  try {
    browser = await launchBrowser();
  } catch (err) {
    skip = `chromium cannot start: ${err.message.split('\n')[0]}`;
    console.log(`# skipping the first visit tests: ${skip}`);
  }
});

after(async () => {
  if (browser) await browser.close();
  if (proxy) await proxy.close();
  if (dav) {
    await dav.close();
    fs.rmSync(dav.served, { recursive: true, force: true });
  }
});

const latin1 = (text) => Buffer.from(text, 'latin1');

// A fresh folder `name` of a class: its speed file, a list, ANN's report
// with three old records and STUDENTS more reports of two each.
async function bigClass(name) {
  const url = `${dav.url}dav/${name}/`;
  await fetch(url, { method: 'DELETE' });
  assert.equal((await fetch(url, { method: 'MKCOL' })).status, 201);
  const files = { 'KLOVIX10.MHZ': '33\r\n', 'CAT.FIL': '"CAT"\r\n', 'ANN.RPT': OLD.repeat(3) };
  for (let i = 0; i < STUDENTS; i++) files[`${student(i)}.RPT`] = OLD.repeat(2);
  const names = Object.keys(files);
  for (let i = 0; i < names.length; i += 20) {
    await Promise.all(names.slice(i, i + 20).map(async (file) => {
      const answer = await fetch(url + file, { method: 'PUT', body: latin1(files[file]) });
      assert.equal(answer.status, 201);
    }));
  }
  return url;
}

const onServer = async (folderUrl, name) =>
  Buffer.from(await (await fetch(folderUrl + name, { cache: 'no-store' })).arrayBuffer()).toString('latin1');

const openDevice = (folder, query = '', options = {}) =>
  devices.openDevice(browser, `${proxy.url}?time-scale=0&class=dav/${folder}/${query}`, options);

// The program's copy of a class file, or null when it has none.
const programFile = (d, name) => d.page.evaluate((file) => {
  const fs = window.klovixPage.fs;
  const at = `/klovix/${file}`;
  return fs.analyzePath(at).exists ? new TextDecoder('latin1').decode(fs.readFile(at)) : null;
}, name);

// The old records, then the one new one after them, once.
function assertAppended(text, oldCount) {
  assert.ok(text.startsWith(OLD.repeat(oldCount)), text);
  assert.match(text.slice(OLD.length * oldCount), NEW);
}

// Every report's GET from now on held but those of `names` (one of them
// held already stays held).
const holdAllBut = (...names) => {
  proxy.hold = (file) => !names.includes(file);
};

describe('a first visit to a large class folder', () => {
  test('a test as a student whose report has not come yet: the record goes after the old ones',
       async (t) => {
    if (skip) return t.skip(skip);
    const folder = await bigClass('big');
    proxy.gets.clear();
    // Every report waits; two come when the program asks for them.
    holdAllBut('ANN.RPT', 'S0100.RPT');
    const d = await openDevice('big');
    try {
      await toMenu(d);
      assert.equal(await programFile(d, 'ANN.RPT'), null);
      assert.equal(await programFile(d, 'CAT.FIL'), '"CAT"\r\n');
      // The prompt's listing has the reports still to come; the one listed
      // comes whole.
      await d.press('7');
      const prompt = (await d.waitFor('Enter NAME of Report you want to ( LIST ) ? ')).join('\n');
      assert.match(prompt, new RegExp(`${student(STUDENTS - 1)}\\s+\\.RPT`));
      await steps.line(d, 'S0100');
      const listed = (await d.waitFor('End of Report, Hit Key to Continue !')).join('\n');
      assert.equal(listed.match(/12-20-2026/g).length, 2, listed);
      await steps.continueToMenu(d);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      assertAppended(await programFile(d, 'ANN.RPT'), 3);
      await devices.whenSent(d);
      assertAppended(await onServer(folder, 'ANN.RPT'), 3);

      // A report whose fetch in the background is held just then.
      const { name: held } = proxy.held[proxy.held.length - 1] || {};
      assert.ok(held, 'the background asks for no report');
      holdAllBut(held);
      const who = held.replace(/\.RPT$/, '');
      await steps.takeTest(d, who, 'cat', ['CAT']);
      await steps.continueToMenu(d);
      assertAppended(await programFile(d, held), 2);

      // The rest comes; the late answer to the held fetch changes nothing.
      proxy.release();
      await d.page.evaluate(() => window.klovixPage.klass.whole());
      await devices.whenSent(d);
      assertAppended(await onServer(folder, held), 2);
      assertAppended(await programFile(d, held), 2);
      assert.equal(await programFile(d, `${student(STUDENTS - 1)}.RPT`), OLD.repeat(2));
      assert.deepEqual(d.page.problems, []);
    } finally {
      proxy.release();
      await d.close();
    }
  });

  test('offline right after the menu: the test waits for its report, saying so, and goes on when back',
       async (t) => {
    if (skip) return t.skip(skip);
    const folder = await bigClass('away');
    proxy.hold = () => true;
    const d = await openDevice('away');
    try {
      await toMenu(d);
      await setOffline(d, true);
      proxy.release();
      await d.press('6');
      await d.waitFor('Please Enter Your ( NAME ) ? ');
      await steps.line(d, 'ann');
      await waitLine(d, /ANN\.RPT is not in this browser yet and the class folder cannot be read \(no answer\); trying again…$/);
      assert.ok(!(await d.rows()).join('\n').includes('Report Log'));
      await setOffline(d, false);
      await d.waitFor('Enter NAME of File you want to ( USE ) ? ', 30000);
      await steps.line(d, 'cat');
      await d.waitFor('Hit Key to Start');
      await steps.answerTest(d, ['CAT']);
      await steps.continueToMenu(d);
      await devices.whenSent(d);
      assertAppended(await onServer(folder, 'ANN.RPT'), 3);
    } finally {
      proxy.release();
      await d.close();
    }
  });

  test('a page closed before the reports came: the next visit still waits for them', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await bigClass('closed');
    proxy.hold = () => true;
    const context = await browser.createBrowserContext();
    const first = await openDevice('closed', '', { context });
    await toMenu(first);
    await first.close();
    holdAllBut('ANN.RPT');
    const d = await openDevice('closed', '', { context });
    try {
      await toMenu(d);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      assertAppended(await programFile(d, 'ANN.RPT'), 3);
      await devices.whenSent(d);
      assertAppended(await onServer(folder, 'ANN.RPT'), 3);
    } finally {
      proxy.release();
      await d.close();
      await context.close();
    }
  });

  test('a zip imported before the reports came merges with them, never doubling them', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await bigClass('zip');
    holdAllBut('ANN.RPT');
    const d = await openDevice('zip');
    try {
      await toMenu(d);
      // This device's own older zip: ANN's three records and one more.
      const more = OLD.replace('"B",80', '"A",90');
      const zip = Array.from(KlovixZip.write([{ name: 'ANN.RPT', data: latin1(OLD.repeat(3) + more),
                                                mtime: new Date() }]));
      const importing = d.page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                                        zip);
      // It waits for the whole class.
      await waitLine(d, /reading \d+ files from the class folder…$/);
      proxy.release();
      assert.equal(await importing, 1);
      await devices.whenSent(d);
      assert.equal(await onServer(folder, 'ANN.RPT'), OLD.repeat(3) + more);
    } finally {
      proxy.release();
      await d.close();
    }
  });

  test('the teacher view on a first visit waits for every report, counting them', async (t) => {
    if (skip) return t.skip(skip);
    await bigClass('teach');
    proxy.hold = () => true;
    const d = await openDevice('teach', '&view=teacher');
    try {
      await waitLine(d, new RegExp(`reading the class folder \\(\\d+ of ${STUDENTS + 1} files\\)…$`));
      assert.equal(await d.page.evaluate(() => !!window.klovixPage.teacherShown), false);
      proxy.release();
      await d.page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 60000 });
      const names = await d.page.evaluate(() => [...document.getElementById('teacher')
        .contentDocument.querySelectorAll('tr')].map((tr) => tr.querySelector('td, th').textContent.trim()));
      assert.equal(names.filter((name) => /^(ANN|S\d{4})$/i.test(name)).length, STUDENTS + 1,
                   names.join(' '));
    } finally {
      proxy.release();
      await d.close();
    }
  });
});
