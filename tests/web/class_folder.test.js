// One class on many devices: the web edition against a real WebDAV class
// folder (Apache httpd of the tests' own) in one headless Chromium, a fresh
// browser context per device.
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
const { launchBrowser, openPage } = require('./harness.js');
const devices = require('./devices.js');
const { startDav, davMissing } = require('./dav_server.js');
const { execFileSync, spawnSync } = require('node:child_process');
const { WebDriver, sleep } = require('./drivers.js');
const steps = require('./session.js');

const { setOffline, classLine, waitLine, toMenu } = devices;

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.env.KLOVIX_WEB_SITE || path.join(root, 'build-web', 'site'));
const nativeBinary = path.resolve(process.env.KLOVIX_NATIVE_BINARY ||
                                  path.join(root, 'build', 'klovix'));

const RECORD = /^"\d\d-\d\d-\d{4}","A\+",100,1,2,2,0,"CAT\.FIL"\r\n$/;
const latin1 = (text) => Buffer.from(text, 'latin1');

let dav = null;
let browser = null;
let skip = null;

// The built site, copied so that a klovix.json of these tests reaches no
// other test's pages.
function copySite(to) {
  fs.mkdirSync(to, { recursive: true });
  for (const name of fs.readdirSync(site)) {
    const from = path.join(site, name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(to, name));
  }
  return to;
}

before(async () => {
  skip = davMissing();
  if (skip) return console.log(`# skipping the class folder tests: ${skip}`);
  if (!fs.existsSync(path.join(site, 'klovix.wasm'))) {
    throw new Error(`${site} holds no web build: run scripts/build-web.sh first`);
  }
  const siteCopy = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'klovix-site-'));
  fs.chmodSync(siteCopy, 0o755);
  dav = await startDav({ site: copySite(siteCopy), user: 'teacher', password: 'secret' });
  dav.siteCopy = siteCopy;
  try {
    browser = await launchBrowser();
  } catch (err) {
    skip = `chromium cannot start: ${err.message.split('\n')[0]}`;
    console.log(`# skipping the class folder tests: ${skip}`);
  }
});

after(async () => {
  if (browser) await browser.close();
  if (dav) {
    await dav.close();
    fs.rmSync(dav.siteCopy, { recursive: true, force: true });
  }
});

// --- the class folder on the server -------------------------------------

async function davRequest(method, url, body = null, headers = {}) {
  const response = await fetch(url, { method, body, headers });
  return { status: response.status, text: await response.text() };
}

// Empties the folder `name` (made when missing) and puts `files` in it.
async function freshFolder(name, files = {}) {
  const url = `${dav.url}dav/${name}/`;
  await davRequest('DELETE', url);
  assert.equal((await davRequest('MKCOL', url)).status, 201);
  for (const [file, text] of Object.entries(files)) {
    assert.equal((await davRequest('PUT', url + file, latin1(text))).status, 201);
  }
  return url;
}

const onServer = async (folderUrl, name) => {
  const response = await fetch(folderUrl + name, { cache: 'no-store' });
  return response.status === 200 ? Buffer.from(await response.arrayBuffer()).toString('latin1') : null;
};

const START = { 'KLOVIX10.MHZ': '33\r\n', 'CAT.FIL': '"CAT"\r\n', 'ANN.RPT': '' };

// --- devices ------------------------------------------------------------

// A device: a page in a browser context of its own.
const openDevice = (query, origin = dav.url, { beforeLoad = null } = {}) =>
  devices.openDevice(browser, `${origin}${query}`, { beforeLoad });

// A tab of the browser `context`, on the browser's own class.
async function openTab(context) {
  return new WebDriver(await openPage(browser, `${dav.url}?time-scale=0`, { context }));
}

// The class as this browser's storage keeps it: file name -> contents.
async function storedClass(page) {
  const entries = await page.evaluate(async () => {
    await window.klovixPage.whenSaved();
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('/klovix');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA');
    const [keys, values] = await Promise.all([store.getAllKeys(), store.getAll()].map(
      (request) => new Promise((resolve) => { request.onsuccess = () => resolve(request.result); })));
    db.close();
    return keys.map((key, i) => [key, values[i].contents ? Array.from(values[i].contents) : null]);
  });
  const files = {};
  for (const [key, bytes] of entries.sort((x, y) => (x[0] < y[0] ? -1 : 1))) {
    if (key.startsWith('/klovix/') && bytes) files[key.slice(8)] = Buffer.from(bytes).toString('latin1');
  }
  return files;
}

const testQuery = (folder) => `?time-scale=0&class=${encodeURIComponent(folder)}`;

// --- the tests ----------------------------------------------------------

describe('a class folder', () => {
  test('25 devices take a test at once: 25 records, none lost, none doubled', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('many', START);
    const devices = await Promise.all(Array.from({ length: 25 },
                                                 () => openDevice(testQuery('dav/many/'))));
    try {
      await Promise.all(devices.map(async (d) => {
        await toMenu(d);
        await steps.takeTest(d, 'ann', 'cat', ['CAT']);
        await steps.continueToMenu(d);
        await d.page.evaluate(() => window.klovixPage.whenSent());
      }));
      const report = await onServer(folder, 'ANN.RPT');
      const lines = report.split(/(?<=\r\n)/);
      assert.equal(lines.length, 25, report);
      for (const line of lines) assert.match(line, RECORD);
      for (const d of devices) assert.deepEqual(d.page.problems, []);
    } finally {
      await Promise.all(devices.map((d) => d.close()));
    }
  });

  test('a device offline during its test sends its record once when back', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('offline', START);
    const d = await openDevice(testQuery('dav/offline/'));
    try {
      await toMenu(d);
      await setOffline(d, true);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      await waitLine(d, /^Class folder: 127\.0\.0\.1:\d+\/dav\/offline — offline — 1 result will be sent$/);
      assert.equal(await onServer(folder, 'ANN.RPT'), '');
      // The record is on the device: its own listing shows it.
      const listing = await steps.listReport(d, 'ann');
      assert.ok(listing.some((row) => row.includes('CAT.FIL')), listing.join('\n'));
      // A reload while offline keeps the outbox.
      await d.page.reload();
      await d.waitFor('Ver. - 1.0', 30000);
      await setOffline(d, false);
      await waitLine(d, / — saved$/, 20000);
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.match(await onServer(folder, 'ANN.RPT'), RECORD);
      assert.deepEqual(d.page.problems, []);
    } finally {
      await d.close();
    }
  });

  test('the server stopped during a test: the record arrives once when it is back', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('stopped', START);
    const d = await openDevice(testQuery('dav/stopped/'));
    try {
      await toMenu(d);
      await steps.startTest(d, 'ann', 'cat');
      // Stopped before the record is written: stopped after, the record
      // could be on the server already.
      await dav.stop();
      await steps.answerTest(d, ['CAT']);
      await steps.continueToMenu(d);
      await waitLine(d, /offline — 1 result will be sent/);
      await dav.start();
      await waitLine(d, / — saved$/, 20000);
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.match(await onServer(folder, 'ANN.RPT'), RECORD);
    } finally {
      if (!(await fetch(dav.url).then(() => true, () => false))) await dav.start();
      await d.close();
    }
  });
});

describe('a class folder that says no', () => {
  test('a refused save stays in the outbox, and the line says why', async (t) => {
    if (skip) return t.skip(skip);
    const dir = path.join(dav.dir, 'dav', 'readonly');
    for (const [name, text] of Object.entries(START)) fs.writeFileSync(path.join(dir, name), latin1(text));
    const d = await openDevice(testQuery('dav/readonly/'));
    try {
      await toMenu(d);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      await waitLine(d, /^Class folder: 127\.0\.0\.1:\d+\/dav\/readonly — the class folder refused the save: 403 Forbidden$/);
      assert.equal(fs.readFileSync(path.join(dir, 'ANN.RPT'), 'latin1'), '');
      const waiting = await d.page.evaluate(async () =>
        (await window.klovixPage.keeper.pending()).map((op) => [op.kind, op.name]));
      assert.deepEqual(waiting, [['append', 'ANN.RPT']]);
      // The teacher view of this browser lists it, and clears it when told.
      await d.page.goto(`${dav.url}?view=teacher&class=dav/readonly/`);
      const listed = () => d.page.evaluate(() => {
        const box = document.getElementById('waiting');
        return box && !box.hidden ? [...box.querySelectorAll('li')].map((li) => li.textContent) : [];
      });
      // The reason comes once the view has asked the folder again.
      const reasoned = async () => (await listed()).some((item) => item.includes('('));
      for (let until = Date.now() + 15000; !(await reasoned()) && Date.now() < until;) await sleep(100);
      assert.deepEqual(await listed(), ['ANN.RPT: 1 change (403 Forbidden) Clear']);
      await d.page.click('#waiting button');
      for (let until = Date.now() + 15000; (await listed()).length && Date.now() < until;) await sleep(100);
      assert.deepEqual(await listed(), []);
      assert.deepEqual(await d.page.evaluate(() => window.klovixPage.keeper.pending()), []);
      assert.equal(fs.readFileSync(path.join(dir, 'ANN.RPT'), 'latin1'), '');
    } finally {
      await d.close();
    }
  });

  test('a list made offline whose name was taken meanwhile is kept under a free name', async (t) => {
    if (skip) return t.skip(skip);
    const { 'CAT.FIL': _, ...rest } = START;
    const folder = await freshFolder('taken', rest);
    const d = await openDevice(testQuery('dav/taken/'));
    try {
      await toMenu(d);
      await setOffline(d, true);
      await steps.makeFile(d, 'cat', ['LION']);
      await davRequest('PUT', `${folder}CAT.FIL`, latin1('"CAT"\r\n'));
      await setOffline(d, false);
      await waitLine(d, /— saved \(the list CAT\.FIL was taken on the class folder meanwhile; this one is kept as CAT2\.FIL\)$/, 20000);
      assert.equal(await onServer(folder, 'CAT.FIL'), '"CAT"\r\n');
      assert.equal(await onServer(folder, 'CAT2.FIL'), '"LION"\r\n');
      await d.page.evaluate(() => window.klovixPage.whenSent());
      const files = await d.page.evaluate(() => window.klovixPage.fs.readdir('/klovix').sort());
      assert.ok(files.includes('CAT.FIL') && files.includes('CAT2.FIL'), files.join(' '));
    } finally {
      await d.close();
    }
  });
});

// A proxy in front of httpd that can drop the answer to a request after
// forwarding it, or answer a PROPFIND itself.
function startProxy(target) {
  const state = { dropNextAppend: false, dropped: 0, listing: null, slow: null };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const body = Buffer.concat(chunks);
      // A slow answer: held until the test lets it go.
      if (state.slow && state.slow.pattern.test(req.url)) {
        state.slow.asked++;
        await state.slow.until;
      }
      if (req.method === 'PROPFIND' && state.listing) {
        const text = state.listing;
        res.writeHead(207, { 'Content-Type': 'application/xml; charset=utf-8' });
        res.end(text);
        return;
      }
      const forward = http.request(`${target}${req.url.slice(1)}`,
                                   { method: req.method, headers: { ...req.headers, host: new URL(target).host } },
                                   (answer) => {
        const drop = state.dropNextAppend && req.method === 'PUT' && /ANN\.RPT$/.test(req.url) &&
          body.length > 0 && answer.statusCode < 300;
        if (drop) {
          state.dropNextAppend = false;
          state.dropped++;
          answer.resume();
          answer.on('end', () => req.socket.destroy());
          return;
        }
        res.writeHead(answer.statusCode, answer.statusMessage, answer.headers);
        answer.pipe(res);
      });
      forward.on('error', () => req.socket.destroy());
      forward.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    state.url = `http://127.0.0.1:${server.address().port}/`;
    state.close = () => new Promise((done) => { server.closeAllConnections(); server.close(done); });
    resolve(state);
  }));
}

describe('a class folder that answers badly', () => {
  let proxy = null;
  before(async () => {
    if (!skip) proxy = await startProxy(dav.url);
  });
  after(async () => {
    if (proxy) await proxy.close();
  });

  test('a lost answer to the PUT of a record: the record is there once', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('lost', START);
    const d = await openDevice(testQuery('dav/lost/'), proxy.url);
    try {
      await toMenu(d);
      proxy.dropNextAppend = true;
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.equal(proxy.dropped, 1);
      assert.match(await onServer(folder, 'ANN.RPT'), RECORD);
    } finally {
      await d.close();
    }
  });

  test('hostile listings leave the class intact', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('hostile', START);
    const d = await openDevice(testQuery('dav/hostile/'), proxy.url);
    const entry = (href) => `<D:response><D:href>${href}</D:href><D:propstat><D:prop>` +
      '<D:resourcetype/><D:getetag>"x"</D:getetag></D:prop>' +
      '<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>';
    const listing = (...hrefs) => '<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">' +
      hrefs.map(entry).join('') + '</D:multistatus>';
    const hostile = [
      ['a name that climbs out', listing('/dav/hostile/../X', '/dav/hostile/CAT.FIL')],
      ['a name elsewhere', listing('/etc/PASSWD', 'http://evil.example/Y.FIL')],
      ['an external entity', '<?xml version="1.0"?><!DOCTYPE m [<!ENTITY e SYSTEM "file:///etc/passwd">]>' +
        '<D:multistatus xmlns:D="DAV:"><D:response><D:href>&e;</D:href></D:response></D:multistatus>'],
      ['bad XML', '<D:multistatus xmlns:D="DAV:"><D:response>'],
      ['a huge body', `<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">${' '.repeat(6 << 20)}`],
    ];
    const files = () => d.page.evaluate(() => window.klovixPage.fs.readdir('/klovix')
      .filter((n) => !n.startsWith('.')).sort());
    try {
      await toMenu(d);
      // A first visit's reports come after the start.
      await d.page.evaluate(() => window.klovixPage.klass.whole());
      const before = await files();
      assert.deepEqual(before, ['ANN.RPT', 'CAT.FIL', 'KLOVIX10.MHZ']);
      for (const [what, text] of hostile) {
        proxy.listing = text;
        await d.page.evaluate(() => window.klovixPage.keeper.send());
        await d.page.evaluate(() => window.klovixPage.klass.refresh());
        const now = await files();
        assert.ok(now.every((n) => before.includes(n)), `${what}: ${now}`);
        assert.ok(!now.includes('X') && !now.includes('PASSWD'), what);
      }
      proxy.listing = null;
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.deepEqual(await files(), before);
      assert.equal(await onServer(folder, 'CAT.FIL'), '"CAT"\r\n');
      assert.deepEqual(d.page.problems, []);
    } finally {
      proxy.listing = null;
      await d.close();
    }
  });
});

// A test of ann on cat, answered wrong once and then right twice.
async function missOnce(d) {
  await d.press('6');
  await d.waitFor('Please Enter Your ( NAME ) ? ');
  await steps.line(d, 'ann');
  await d.waitFor('Enter NAME of File you want to ( USE ) ? ');
  await steps.line(d, 'cat');
  await d.waitFor('Hit Key to Start');
  await d.press('x');
  for (const answer of ['CAX', 'CAT', 'CAT']) {
    await d.waitUntil((rows) => rows.some((row) => row.includes('SPELL THE WORD . . . .')) &&
                      rows.some((row) => row.trim() === '?'), 'the answer screen', 30000);
    await d.type(answer);
    await d.waitUntil((r) => r.some((row) => row.includes(`? ${answer}`)), 'the typed answer');
    await d.press('Enter');
    if (answer === 'CAX') {
      await d.waitFor('Please Hit Key');
      await d.press('x');
    }
  }
  await d.waitFor('Hit  Key  to  Continue', 60000);
}

describe('one class in many places', () => {
  test('klovix.json sets the class folder; a stranger\'s in the address is refused', async (t) => {
    if (skip) return t.skip(skip);
    await freshFolder('json', START);
    const settings = path.join(dav.siteCopy, 'klovix.json');
    fs.writeFileSync(settings, JSON.stringify({ classFolder: 'dav/json/' }));
    fs.chmodSync(settings, 0o644);
    const other = `http://localhost:${dav.port}/dav/json/`;
    const d = await openDevice(`?time-scale=0&class=${encodeURIComponent(other)}`);
    try {
      await toMenu(d);
      assert.match(await classLine(d), /^Class folder: 127\.0\.0\.1:\d+\/dav\/json — saved$/);
      assert.equal(await d.page.evaluate(() => document.getElementById('status').textContent),
                   `The class folder localhost:${dav.port} in the address is not used: ` +
                   'it is on another site, and klovix.json does not allow it.');
      const day = new Date();
      const two = (n) => String(n).padStart(2, '0');
      assert.equal(await d.page.evaluate(() => window.klovixPage.exportName()),
                   `klovix-json-${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}.zip`);
    } finally {
      fs.rmSync(settings);
      await d.close();
    }
  });

  test('a class folder on another host that klovix.json allows, through its CORS headers', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('cors', START);
    const settings = path.join(dav.siteCopy, 'klovix.json');
    fs.writeFileSync(settings, JSON.stringify({ allowedClassFolders: [`${dav.url}dav/`] }));
    fs.chmodSync(settings, 0o644);
    const d = await openDevice(`?time-scale=0&class=${encodeURIComponent(folder)}`,
                               `http://localhost:${dav.port}/`);
    try {
      await toMenu(d);
      assert.match(await classLine(d), /^Class folder: 127\.0\.0\.1:\d+\/dav\/cors — saved$/);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.match(await onServer(folder, 'ANN.RPT'), RECORD);
    } finally {
      fs.rmSync(settings);
      await d.close();
    }
  });

  test('two tabs of one browser work on one class without a class folder', async (t) => {
    if (skip) return t.skip(skip);
    const context = await browser.createBrowserContext();
    const tab = () => openTab(context);
    try {
      const a = await tab();
      await steps.firstStart(a);
      await a.page.evaluate(() => window.klovixPage.whenSaved());
      const b = await tab();
      await b.waitFor('Ver. - 1.0');
      await b.press('x');
      await b.waitFor(steps.MENU);
      // A list made in one tab, a student enrolled in the other, a test in
      // the second on the first's list: the first lists the record.
      await steps.makeFile(a, 'cat', ['CAT']);
      await steps.reportLog(b, 'ann');
      // A tab takes in the others' changes only while no class file is
      // open, and a test opens the report before it asks for the list.
      await a.page.evaluate(() => window.klovixPage.whenSaved());
      await b.page.waitForFunction(() => window.klovixPage.fs.analyzePath('/klovix/CAT.FIL').exists);
      await steps.takeTest(b, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(b);
      await b.page.evaluate(() => window.klovixPage.whenSaved());
      // The other tab takes the record in between its own file operations,
      // once the change has reached it.
      await a.page.waitForFunction(() => {
        const fs = window.klovixPage.fs;
        return fs.analyzePath('/klovix/ANN.RPT').exists && fs.readFile('/klovix/ANN.RPT').length > 0;
      });
      const listing = await steps.listReport(a, 'ann');
      assert.equal(listing.filter((row) => row.includes('CAT.FIL')).length, 1, listing.join('\n'));
      const stored = await storedClass(a.page);
      assert.deepEqual(Object.keys(stored), ['ANN.RPT', 'CAT.FIL', 'KLOVIX10.MHZ']);
      assert.match(stored['ANN.RPT'], RECORD);
      assert.deepEqual([...a.page.problems, ...b.page.problems], []);
    } finally {
      await context.close();
    }
  });

  test('a list made in one tab during a test in the other stays when the record is saved',
       async (t) => {
    if (skip) return t.skip(skip);
    const context = await browser.createBrowserContext();
    const tab = () => openTab(context);
    try {
      const a = await tab();
      await steps.firstStart(a);
      await steps.makeFile(a, 'cat', ['CAT']);
      await steps.reportLog(a, 'ann');
      await a.page.evaluate(() => window.klovixPage.whenSaved());
      const b = await tab();
      await b.waitFor('Ver. - 1.0');
      await b.press('x');
      await b.waitFor(steps.MENU);
      // The report stays open in b until the results, so b takes in no
      // other tab's change meanwhile; saving its record must not lose one.
      await steps.startTest(b, 'ann', 'cat');
      await steps.makeFile(a, 'dog', ['DOG']);
      await a.page.evaluate(() => window.klovixPage.whenSaved());
      await steps.answerTest(b, ['CAT']);
      await steps.continueToMenu(b);
      await b.page.evaluate(() => window.klovixPage.whenSaved());
      const stored = await storedClass(b.page);
      assert.deepEqual(Object.keys(stored), ['ANN.RPT', 'CAT.FIL', 'DOG.FIL', 'KLOVIX10.MHZ']);
      assert.equal(stored['CAT.FIL'], '"CAT"\r\n');
      assert.equal(stored['DOG.FIL'], '"DOG"\r\n');
      assert.match(stored['ANN.RPT'], RECORD);
      assert.deepEqual([...a.page.problems, ...b.page.problems], []);
    } finally {
      await context.close();
    }
  });

  test('the zips of two devices merge: every record of both is kept', async (t) => {
    if (skip) return t.skip(skip);
    const first = '"12-24-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
    const start = KlovixZip.write(Object.entries({ ...START, 'ANN.RPT': first }).map(
      ([name, text]) => ({ name, data: new Uint8Array(latin1(text)), mtime: new Date() })));
    const zips = [];
    for (let i = 0; i < 2; i++) {
      const d = await openDevice('?time-scale=0');
      try {
        await d.waitFor('Ver. - 1.0');
        await d.page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                              Array.from(start));
        await d.press('x');
        await d.waitFor(steps.MENU);
        // The second device's student misses the word once: the two
        // records differ.
        if (i === 0) await steps.takeTest(d, 'ann', 'cat', ['CAT']);
        else await missOnce(d);
        await steps.continueToMenu(d);
        await d.page.evaluate(() => window.klovixPage.whenSaved());
        zips.push(await d.page.evaluate(() => Array.from(window.klovixPage.classZip())));
      } finally {
        await d.close();
      }
    }
    const d = await openDevice('?time-scale=0');
    try {
      await d.waitFor('Ver. - 1.0');
      for (const zip of zips) {
        await d.page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false), zip);
      }
      const merged = await d.page.evaluate(() =>
        Array.from(window.klovixPage.fs.readFile('/klovix/ANN.RPT')));
      const lines = Buffer.from(merged).toString('latin1').split(/(?<=\r\n)/);
      assert.equal(lines.length, 3, lines.join(''));
      assert.equal(lines[0], first);
      assert.match(lines[1], RECORD);
      assert.match(lines[2], /^"\d\d-\d\d-\d{4}","D-",66,1,2,3,1,"CAT\.FIL"\r\n$/);
    } finally {
      await d.close();
    }
  });
});

const statusLine = (d) => d.page.evaluate(() => document.getElementById('status').textContent);

async function waitStatus(d, pattern, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const line = await statusLine(d);
    if (pattern.test(line)) return line;
    if (Date.now() > until) throw new Error(`the status line says "${line}", not ${pattern}`);
    await sleep(100);
  }
}

// A browser that keeps no files for the page: its storage refuses to open.
const refuseStorage = (page) => page.evaluateOnNewDocument(() => {
  indexedDB.open = () => {
    throw new DOMException('The user denied permission to access the database.', 'InvalidStateError');
  };
});

const settingsFile = () => path.join(dav.siteCopy, 'klovix.json');
function writeSettings(text) {
  fs.writeFileSync(settingsFile(), text);
  fs.chmodSync(settingsFile(), 0o644);
}

describe('the page always starts', () => {
  test('a malformed or refused start gives its line and a working program', async (t) => {
    if (skip) return t.skip(skip);
    const folder = await freshFolder('noidb', START);
    const cases = [
      // [what, the address, before it loads, the status line, the class line]
      ['a malformed class folder in the address', '?time-scale=0&class=%2F100%25%2F', null,
       /^The class folder in the address is not used: it is not a web address of a folder, or it holds a login\.$/,
       /^$/],
      ['no storage, no class folder', '?time-scale=0', refuseStorage,
       /^This browser keeps no files for this page; export the class to keep it\.$/, /^$/],
      ['no storage, a class folder', testQuery('dav/noidb/'), refuseStorage,
       /^This browser keeps no files for this page: the class folder is used while the page is open\.$/,
       / — saved$/],
    ];
    for (const [what, query, beforeLoad, shownStatus, shownLine] of cases) {
      const d = await openDevice(query, dav.url, { beforeLoad });
      try {
        await d.waitFor('Ver. - 1.0', 30000);
        await waitStatus(d, shownStatus);
        if (shownLine.test('')) {
          await steps.firstStart(d);
          assert.equal(await classLine(d), '', what);
        } else {
          await waitLine(d, shownLine);
          await toMenu(d);
          // The result reaches the folder all the same.
          await steps.takeTest(d, 'ann', 'cat', ['CAT']);
          await steps.continueToMenu(d);
          await d.page.evaluate(() => window.klovixPage.whenSent());
          assert.match(await onServer(folder, 'ANN.RPT'), RECORD, what);
        }
        assert.deepEqual(d.page.problems, [], what);
      } finally {
        await d.close();
      }
    }
  });

  test('a broken klovix.json keeps the last good one', async (t) => {
    if (skip) return t.skip(skip);
    await freshFolder('kept', START);
    writeSettings(JSON.stringify({ classFolder: 'dav/kept/' }));
    const d = await openDevice('?time-scale=0');
    try {
      await toMenu(d);
      writeSettings('{"classFolder": "dav/kept/"');
      await d.page.reload();
      await d.waitFor('Ver. - 1.0', 30000);
      await waitLine(d, /^Class folder: 127\.0\.0\.1:\d+\/dav\/kept — saved$/);
      assert.equal(await statusLine(d),
                   'klovix.json is broken (not a JSON object); the settings read before are used.');
      // Still so when the site has it no more for a moment.
      writeSettings('[1, 2]');
      await d.page.reload();
      await waitLine(d, /^Class folder: 127\.0\.0\.1:\d+\/dav\/kept — saved$/);
      assert.deepEqual(d.page.problems, []);
    } finally {
      fs.rmSync(settingsFile(), { force: true });
      await d.close();
    }
  });

  test('a first visit waits for a slow klovix.json and a slow folder, saying so', async (t) => {
    if (skip) return t.skip(skip);
    const proxy = await startProxy(dav.url);
    await freshFolder('slow', START);
    writeSettings(JSON.stringify({ classFolder: 'dav/slow/' }));
    let letGo;
    proxy.slow = { pattern: /klovix\.json|dav\/slow\/$/, asked: 0,
                   until: new Promise((resolve) => { letGo = resolve; }) };
    const d = await openDevice('?time-scale=0', proxy.url);
    try {
      await waitStatus(d, /^Waiting for the site's settings \(klovix\.json\)…$/);
      assert.equal(await d.page.evaluate(() => !!window.klovixPage.klass), false);
      // The settings come; the folder's listing is still slow.
      proxy.slow.pattern = /dav\/slow\/$/;
      const release = letGo;
      proxy.slow.until = new Promise((resolve) => { letGo = resolve; });
      release();
      await waitLine(d, /^Class folder: 127\.0\.0\.1:\d+\/dav\/slow — reading the class folder…$/);
      assert.equal(await d.page.evaluate(() => !!window.klovixPage.klass), false);
      proxy.slow = null;
      letGo();
      await toMenu(d);
      assert.deepEqual(d.page.problems, []);
    } finally {
      if (letGo) letGo();
      fs.rmSync(settingsFile(), { force: true });
      await d.close();
      await proxy.close();
    }
  });
});

// The cells of every table row of an HTML page, as text.
function tableRows(html) {
  const text = (cell) => cell.replace(/<[^>]*>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&').trim();
  return [...html.matchAll(/<tr[^>]*>([\s\S]*?)<\/tr>/g)].map((row) =>
    [...row[1].matchAll(/<t[hd][^>]*>([\s\S]*?)<\/t[hd]>/g)].map((cell) => text(cell[1])));
}

describe('the teacher', () => {
  test('the teacher page holds the rows and the CSV of klovix class on the same folder', async (t) => {
    if (skip) return t.skip(skip);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const second = '"12-24-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
    await freshFolder('teach', { ...START, 'ANN.RPT': second + second.replace('"B",80', '"A",90'),
                                 'BOB.RPT': second, 'AL & CO.RPT': '' });
    const d = await openDevice('?view=teacher&class=dav/teach/');
    try {
      await d.page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
      const shown = await d.page.evaluate(async () => {
        const frame = document.getElementById('teacher');
        const link = document.getElementById('class-csv');
        return { rows: [...frame.contentDocument.querySelectorAll('tr')].map((tr) =>
                   [...tr.querySelectorAll('th, td')].map((c) => c.textContent.trim())),
                 sandbox: frame.getAttribute('sandbox'),
                 csv: await (await fetch(link.href)).text(), download: link.download };
      });
      const dir = path.join(dav.dir, 'dav', 'teach');
      const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
      const html = execFileSync(nativeBinary, ['class', '--html', '-'], { cwd: dir, env, encoding: 'utf8' });
      const csv = execFileSync(nativeBinary, ['class', '--csv'], { cwd: dir, env, encoding: 'utf8' });
      assert.ok(shown.rows.length >= 3, JSON.stringify(shown.rows));
      assert.deepEqual(shown.rows, tableRows(html));
      assert.equal(shown.csv, csv);
      assert.equal(shown.sandbox, 'allow-same-origin');
      assert.match(shown.download, /^klovix-teach-\d{4}-\d\d-\d\d\.csv$/);
      assert.deepEqual(d.page.problems, []);
    } finally {
      await d.close();
    }
  });

  test('a teacher page opened again shows its copy at once, then what the folder brought in',
    async (t) => {
      if (skip) return t.skip(skip);
      if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
      const record = (score) => `"01-05-2027","B",${score},1,2,2,1,"CAT.FIL"\r\n`;
      const folder = await freshFolder('follow', { ...START, 'ANN.RPT': record(80) });
      const dir = path.join(dav.dir, 'dav', 'follow');
      const env = { ...process.env, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
      const desktop = (args) => execFileSync(nativeBinary, args, { cwd: dir, env, encoding: 'utf8' });
      const d = await openDevice('?view=teacher&class=dav/follow/');
      const shows = (html) => d.page.waitForFunction(async (want) =>
        (await (await fetch(document.getElementById('teacher').src)).text()) === want,
      { timeout: 30000, polling: 100 }, html);
      try {
        await d.page.waitForFunction(() => window.klovixPage.classToolsShown, { timeout: 30000 });
        // Another device's results while the page was closed, then while it is open.
        assert.equal((await davRequest('PUT', `${folder}BOB.RPT`, latin1(record(60)))).status, 201);
        await d.page.reload();
        await d.page.waitForFunction(() => window.klovixPage.classToolsShown, { timeout: 30000 });
        await shows(desktop(['class', '--html', '-']));
        assert.equal((await davRequest('PUT', `${folder}ANN.RPT`,
                                       latin1(record(80) + record(100)))).status, 204);
        await d.page.evaluate(() => window.dispatchEvent(new Event('focus')));
        await shows(desktop(['class', '--html', '-']));
        const csv = await d.page.evaluate(async () =>
          (await fetch(document.getElementById('class-csv').href)).text());
        assert.equal(csv, desktop(['class', '--csv']));
        assert.deepEqual(d.page.problems, []);
      } finally {
        await d.close();
      }
    });

  test('the first report of an empty class only says that a reload shows it', async (t) => {
    if (skip) return t.skip(skip);
    const { 'ANN.RPT': _, ...noReports } = START;
    const folder = await freshFolder('empty', noReports);
    const d = await openDevice('?view=teacher&class=dav/empty/');
    try {
      await d.page.waitForFunction(() => window.klovixPage.classToolsShown, { timeout: 30000 });
      await d.page.type('#roster-text', 'ANN\nBOB\n');
      assert.equal((await davRequest('PUT', `${folder}BOB.RPT`,
                                     latin1('"01-05-2027","B",60,1,2,2,1,"CAT.FIL"\r\n'))).status, 201);
      await d.page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await d.page.waitForFunction(() => document.getElementById('class-tools-line').textContent ===
        'The class folder has new results: reload the page to see them.', { timeout: 30000 });
      // What the teacher began is still there.
      assert.equal(await d.page.$eval('#roster-text', (box) => box.value), 'ANN\nBOB\n');
      assert.ok(await d.page.$('#teacher-empty'));
      assert.deepEqual(d.page.problems, []);
    } finally {
      await d.close();
    }
  });

  test('a list made from pasted words in the teacher page reaches the folder', async (t) => {
    if (skip) return t.skip(skip);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const folder = await freshFolder('lists', START);
    const d = await openDevice('?view=teacher&class=dav/lists/');
    try {
      await d.page.waitForFunction(() => window.klovixPage.teacherShown, { timeout: 30000 });
      await d.page.$eval('#list-import-text', (box) => {
        box.value = 'Week 1\n1. owl\n2. caf\u00e9\n';
        box.dispatchEvent(new Event('input'));
      });
      await d.page.type('#list-import-name', 'week1');
      await d.page.click('#list-import-save');
      await d.page.waitForFunction(() =>
        document.getElementById('list-import-line').textContent.startsWith('WEEK1.FIL'));
      await d.page.evaluate(() => window.klovixPage.whenSent());
      assert.equal(await onServer(folder, 'WEEK1.FIL'), '"OWL"\r\n"CAF\x90"\r\n');
      assert.deepEqual(d.page.problems, []);
    } finally {
      await d.close();
    }
  });

  test('the desktop\'s klovix class --class shows the browsers\' records', async (t) => {
    if (skip) return t.skip(skip);
    if (!fs.existsSync(nativeBinary)) return t.skip(`no desktop build at ${nativeBinary}`);
    const folder = await freshFolder('desk', START);
    const d = await openDevice(testQuery('dav/desk/'));
    try {
      await toMenu(d);
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      await steps.continueToMenu(d);
      await d.page.evaluate(() => window.klovixPage.whenSent());
    } finally {
      await d.close();
    }
    const home = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'klovix-home-'));
    const run = (args, cwd = home, env = {}) => spawnSync(nativeBinary, args, {
      cwd, input: '', encoding: 'utf8',
      env: { ...process.env, HOME: home, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', ...env } });
    try {
      const remote = run(['class', '--csv', '--class', folder]);
      assert.equal(remote.status, 0, remote.stderr);
      const local = run(['class', '--csv'], path.join(dav.dir, 'dav', 'desk'));
      assert.equal(remote.stdout, local.stdout);
      assert.match(remote.stdout, /^ANN,1,/m);

      // An import there: the new list is on the folder; the same again is
      // the import's own refusal of a taken name.
      const words = path.join(home, 'pets.txt');
      fs.writeFileSync(words, 'dog\nbird\n');
      const imported = run(['import', words, 'pets', '--class', folder]);
      assert.equal(imported.status, 0, imported.stderr);
      assert.equal(await onServer(folder, 'PETS.FIL'), '"DOG"\r\n"BIRD"\r\n');
      assert.equal(run(['import', words, 'pets', '--class', folder]).status, 1);
      // --replace writes over the list read, once the server's ETag is strong.
      fs.writeFileSync(words, 'lion\n');
      const replaced = run(['import', '--replace', words, 'pets', '--class', folder]);
      assert.equal(replaced.status, 0, replaced.stderr);
      assert.equal(await onServer(folder, 'PETS.FIL'), '"LION"\r\n');

      // A folder that needs a login: none in ~/.netrc and no terminal to ask
      // on is one line and status 1; ~/.netrc's login is taken.
      await davRequest('PUT', `${dav.url}dav/login/ANN.RPT`, latin1(START['CAT.FIL']), {
        Authorization: `Basic ${Buffer.from('teacher:secret').toString('base64')}` });
      const refused = run(['class', '--class', `${dav.url}dav/login/`]);
      assert.equal(refused.status, 1);
      assert.equal(refused.stdout, '');
      assert.match(refused.stderr, /^klovix: the class folder 127\.0\.0\.1:\d+\/dav\/login needs a login: put it in ~\/\.netrc[^\n]*\n$/);
      fs.writeFileSync(path.join(home, '.netrc'), 'machine 127.0.0.1 login teacher password secret\n',
                       { mode: 0o600 });
      assert.equal(run(['class', '--class', `${dav.url}dav/login/`]).status, 0);
      // No login ever goes in the address.
      const inAddress = run(['class', '--class', `http://teacher:secret@127.0.0.1:${dav.port}/dav/login/`]);
      assert.equal(inAddress.status, 2);
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
    // The full-screen program does not map libcurl: only the module links it.
    const ldd = (file) => execFileSync('ldd', [file], { encoding: 'utf8' });
    assert.doesNotMatch(ldd(nativeBinary), /libcurl/);
    assert.match(ldd(path.join(path.dirname(nativeBinary), 'klovix-dav.so')), /libcurl/);
  });
});
