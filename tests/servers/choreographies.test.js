// One table of device choreographies, run on each real WebDAV server of
// servers.js with the site on the class folder's own origin: several
// devices (browser contexts of one headless Chromium) and tabs drive the
// program through its keys, and the class folder on the server's disk must
// hold every result exactly once and every list intact. The servers run
// side by side, each with its own rows one after another, each row in a
// class folder of its own. KLOVIX_SERVERS (kinds, comma-separated) runs
// only some servers, KLOVIX_ROWS (a pattern) only the rows it matches.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const { startServer, serverMissing } = require('./servers.js');
const { startLostAnswerProxy } = require('./lost_answer_proxy.js');
const harness = require('../web/harness.js');
const { openDevice, openWindow, setOffline, classLine, waitLine, toMenu, whenSent } = require('../web/devices.js');
const steps = require('../web/session.js');

const SERVERS = (process.env.KLOVIX_SERVERS || 'apache,nginx,lighttpd,lighttpd-nolocks,rclone,webdav-server')
  .split(',');

const ROWS_RUN = new RegExp(process.env.KLOVIX_ROWS || '');

const latin1 = (text) => Buffer.from(text, 'latin1');
const OLD = '"12-24-2026","B",80,1,2,2,1,"CAT.FIL"\r\n';
const START = { 'KLOVIX10.MHZ': '33\r\n', 'CAT.FIL': '"CAT"\r\n', 'ANN.RPT': '' };
const RECORD = /^"\d\d-\d\d-\d{4}","A\+",100,1,2,2,0,"(\w+)\.FIL"\r\n$/;

let browser = null;
let noBrowser = null;
let site = null;

before(async () => {
  if (!fs.existsSync(path.join(harness.site, 'klovix.wasm'))) {
    throw new Error(`${harness.site} holds no web build: run scripts/build-web.sh first`);
  }
  // A copy that the servers' workers (nobody, as root) can read wherever
  // the build is.
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-site-'));
  fs.chmodSync(site, 0o755);
  fs.cpSync(harness.site, site, { recursive: true });
  try {
    browser = await harness.launchBrowser();
  } catch (err) {
    noBrowser = `chromium cannot start: ${err.message.split('\n')[0]}`;
  }
});

after(async () => {
  if (browser) await browser.close();
  if (site) fs.rmSync(site, { recursive: true, force: true });
});

// The lists of a report's records, in the report's order; a line that is
// no record of these tests fails.
function recordLists(report) {
  assert.notEqual(report, null, 'the report is not on the server');
  return report.split(/(?<=\r\n)/).filter((line) => line !== OLD).map((line) => {
    const match = RECORD.exec(line);
    assert.ok(match, `not a record of these tests: ${JSON.stringify(line)} in\n${report}`);
    return match[1];
  });
}

// Makes the folder `url` through its server, holding `files`, with the
// server's first login when it asks for one.
async function makeFolder(url, files, auth = null) {
  const headers = auth ? { Authorization: auth } : {};
  const made = await fetch(url, { method: 'MKCOL', headers });
  assert.equal(made.status, 201, `MKCOL ${url}`);
  for (const [file, text] of Object.entries(files)) {
    const put = await fetch(url + file, { method: 'PUT', body: latin1(text), headers });
    assert.ok(put.status === 201 || put.status === 204, `PUT ${file}: ${put.status}`);
  }
}

// A class folder of its own on `server`, holding `files`. Its devices are
// closed by `close()`.
async function classFolder(server, name, files) {
  const folderUrl = `${server.folderUrl}${name}/`;
  await makeFolder(folderUrl, files, server.auth);
  const dir = path.join(server.folder, name);
  const devices = [];
  const contexts = [];
  const query = `?time-scale=0&class=${encodeURIComponent(new URL(folderUrl).pathname)}`;
  return {
    dir,
    url: folderUrl,
    // The file `file` on the server's disk, or null.
    file: (file) => {
      const full = path.join(dir, file);
      return fs.existsSync(full) ? fs.readFileSync(full, 'latin1') : null;
    },
    names: () => fs.readdirSync(dir).filter((n) => !n.startsWith('.')).sort(),
    // A device on the page of `origin` (the server's own by default);
    // `beforeLoad(page)` runs before the page is opened.
    device: async ({ origin = null, profile = null, beforeLoad = null } = {}) => {
      const page = new URL(server.siteUrl);
      const at = origin ? new URL(page.pathname, origin) : page;
      const url = `${at}${query}`;
      const d = profile ? await openWindow(profile, url) : await openDevice(browser, url, { beforeLoad });
      devices.push(d);
      return d;
    },
    // A browser context whose pages are tabs of one profile.
    profile: async () => {
      const context = await browser.createBrowserContext();
      contexts.push(context);
      return context;
    },
    // The uncaught errors of every device's page.
    problems: () => devices.flatMap((d) => d.page.problems),
    // What the next person needs to see why a row failed: the folder on
    // the server's disk, hidden files too, and each device's class line.
    state: async () => {
      const files = fs.existsSync(dir) ? fs.readdirSync(dir).sort().map((n) =>
        `  ${n} (${fs.statSync(path.join(dir, n)).size} bytes)`) : ['  (no folder)'];
      const lines = await Promise.all(devices.map((d, i) => classLine(d).then(
        (line) => `  device ${i + 1}: ${line}`, (err) => `  device ${i + 1}: (${err.message.split('\n')[0]})`)));
      return [`the class folder ${dir}:`, ...files, 'the devices\' class lines:', ...lines].join('\n');
    },
    close: async () => {
      await Promise.all(devices.map((d) => d.close().catch(() => {})));
      await Promise.all(contexts.map((c) => c.close().catch(() => {})));
    },
  };
}

// A failure within `work` says what the class folder and its devices
// showed at that moment.
async function explained(c, work) {
  try {
    return await work();
  } catch (err) {
    err.message += `\n${await c.state()}`;
    throw err;
  }
}

// The test of ann on `list` (a list of one word, its own name), back to the menu.
async function testOn(d, list, student = 'ann') {
  await steps.takeTest(d, student, list, [list.toUpperCase()]);
  await steps.continueToMenu(d);
}

// Waits until the device's own copy of `name` holds `text`.
function waitCopy(d, name, text) {
  return d.page.waitForFunction((file, want) => {
    const fs = window.klovixPage.fs;
    if (!fs.analyzePath(`/klovix/${file}`).exists) return false;
    const bytes = fs.readFile(`/klovix/${file}`);
    return String.fromCharCode(...bytes) === want;
  }, { timeout: 30000 }, name, text);
}

const LISTS = { 'DOG.FIL': '"DOG"\r\n', 'OWL.FIL': '"OWL"\r\n', 'EMU.FIL': '"EMU"\r\n' };

// A list of its own for each of 25 devices (WORDA to WORDY): a record lost
// and another doubled cannot pass for 25 good ones.
const MANY = Array.from({ length: 25 }, (_, i) => `word${String.fromCharCode(97 + i)}`);
const MANY_LISTS = Object.fromEntries(MANY.map((list) => [`${list.toUpperCase()}.FIL`,
  `"${list.toUpperCase()}"\r\n`]));

// Rows too heavy to run on every server at once take their turns.
let turn = Promise.resolve();
function inTurn(work) {
  const mine = turn.then(work);
  turn = mine.catch(() => {});
  return mine;
}

// Each change of the device's class line, with whether the program had
// started then, from the first moment of the page (the whole document is
// watched, as the line may change before the page has finished loading).
const watchLine = (page) => page.evaluateOnNewDocument(() => {
  window.klovixLines = [];
  new MutationObserver(() => {
    const line = document.getElementById('class-line');
    const seen = window.klovixLines;
    if (!line || (seen.length && seen[seen.length - 1][0] === line.textContent)) return;
    seen.push([line.textContent, Boolean(window.klovixPage && window.klovixPage.klass)]);
  }).observe(document, { childList: true, characterData: true, subtree: true });
});

// Each row: its name, the class folder's files at the start, and the
// choreography, given the class folder and the server.
const ROWS = [
  ['three devices, one offline for its tests: every result once, in order per device',
    { ...START, ...LISTS }, async (c) => {
      const [a, b, off] = await Promise.all([0, 1, 2].map(() => c.device()));
      await Promise.all([a, b, off].map(toMenu));
      await setOffline(off, true);
      await Promise.all([testOn(a, 'cat'), testOn(b, 'dog'), (async () => {
        await testOn(off, 'owl');
        await testOn(off, 'emu');
      })()]);
      await waitLine(off, / — offline — 2 results will be sent$/);
      // The device's outbox holds its records in the order taken.
      const waiting = await off.page.evaluate(async () => (await window.klovixPage.keeper.pending())
        .map((op) => [op.kind, op.name, op.tail ? String.fromCharCode(...op.tail) : null]));
      assert.deepEqual(waiting.map(([kind, name]) => [kind, name]), [['append', 'ANN.RPT'], ['append', 'ANN.RPT']]);
      assert.deepEqual(recordLists(waiting.map((op) => op[2]).join('')), ['OWL', 'EMU']);
      await Promise.all([whenSent(a), whenSent(b)]);
      assert.deepEqual(recordLists(c.file('ANN.RPT')).sort(), ['CAT', 'DOG']);
      await setOffline(off, false);
      await whenSent(off);
      const lists = recordLists(c.file('ANN.RPT'));
      assert.deepEqual([...lists].sort(), ['CAT', 'DOG', 'EMU', 'OWL']);
      assert.ok(lists.indexOf('OWL') < lists.indexOf('EMU'), lists.join(' '));
      await Promise.all([a, b, off].map((d) => waitLine(d, / — saved$/)));
    }],

  ['two tabs of one profile take tests at once', { ...START, ...LISTS }, async (c) => {
    const profile = await c.profile();
    const tabs = [await c.device({ profile }), await c.device({ profile })];
    for (const tab of tabs) {
      assert.equal(await tab.page.evaluate(() => document.visibilityState), 'visible');
      await toMenu(tab);
    }
    await Promise.all([testOn(tabs[0], 'cat'), testOn(tabs[1], 'dog')]);
    await Promise.all(tabs.map((tab) => whenSent(tab)));
    const report = c.file('ANN.RPT');
    assert.deepEqual(recordLists(report).sort(), ['CAT', 'DOG']);
    // Both tabs come to hold what the server holds.
    await Promise.all(tabs.map(async (tab) => {
      await whenSent(tab);
      await waitCopy(tab, 'ANN.RPT', report);
    }));
  }],

  ['an offline device makes a list under a name another device took meanwhile',
    { 'KLOVIX10.MHZ': '33\r\n', 'ANN.RPT': '' }, async (c) => {
      const [off, b] = await Promise.all([c.device(), c.device()]);
      await Promise.all([off, b].map(toMenu));
      await setOffline(off, true);
      await steps.makeFile(off, 'cat', ['LION']);
      await steps.makeFile(b, 'cat', ['CAT']);
      await whenSent(b);
      await setOffline(off, false);
      await waitLine(off, /— saved \(the list CAT\.FIL was taken on the class folder meanwhile; this one is kept as CAT2\.FIL\)$/, 150000);
      await whenSent(off);
      assert.equal(c.file('CAT.FIL'), '"CAT"\r\n');
      assert.equal(c.file('CAT2.FIL'), '"LION"\r\n');
      // The other device reads the folder again as when it is focused.
      await whenSent(b);
      await waitCopy(b, 'CAT2.FIL', '"LION"\r\n');
      await waitCopy(off, 'CAT.FIL', '"CAT"\r\n');
    }],

  ['the same new list name on two devices at the same moment', START, async (c) => {
    const [a, b] = await Promise.all([c.device(), c.device()]);
    await Promise.all([a, b].map(toMenu));
    await Promise.all([steps.makeFile(a, 'dog', ['DOG']), steps.makeFile(b, 'dog', ['PUP'])]);
    await Promise.all([whenSent(a), whenSent(b)]);
    assert.deepEqual(c.names(), ['ANN.RPT', 'CAT.FIL', 'DOG.FIL', 'DOG2.FIL', 'KLOVIX10.MHZ']);
    assert.deepEqual([c.file('DOG.FIL'), c.file('DOG2.FIL')].sort(), ['"DOG"\r\n', '"PUP"\r\n']);
  }],

  // An append to a report that is gone makes the report again with the new
  // records: the deletion stays, the result is not lost.
  ['a report deleted on the server during a test', { ...START, 'ANN.RPT': OLD }, async (c) => {
    const d = await c.device();
    await toMenu(d);
    await steps.startTest(d, 'ann', 'cat');
    fs.rmSync(path.join(c.dir, 'ANN.RPT'));
    await steps.answerTest(d, ['CAT']);
    await steps.continueToMenu(d);
    await whenSent(d);
    assert.doesNotMatch(c.file('ANN.RPT'), /12-24-2026/);
    assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
  }],

  ['Delete Report, then a test', { ...START, 'ANN.RPT': OLD, 'BOB.RPT': OLD }, async (c) => {
    const d = await c.device();
    await toMenu(d);
    await d.press('9');
    await d.waitFor('Enter NAME of Report you want to ( DELETE ) ? ');
    await steps.line(d, 'BOB');
    await d.waitFor(steps.MENU);
    await testOn(d, 'cat');
    await whenSent(d);
    assert.equal(c.file('BOB.RPT'), null);
    assert.ok(c.file('ANN.RPT').startsWith(OLD), c.file('ANN.RPT'));
    assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
  }],

  ['a student enrolled as josé on one device is tested on another', START, async (c) => {
    const a = await c.device();
    await toMenu(a);
    await steps.reportLog(a, 'josé');
    await whenSent(a);
    const b = await c.device();
    await toMenu(b);
    await testOn(b, 'cat', 'josé');
    await whenSent(b);
    // The server's name is the UTF-8 of the code page's letter.
    assert.deepEqual(c.names(), ['ANN.RPT', 'CAT.FIL', 'JOSé.RPT', 'KLOVIX10.MHZ']);
    assert.deepEqual(recordLists(c.file('JOSé.RPT')), ['CAT']);
  }],

  ['a 2 s delay on every request, the first visit included: the page waits, the result arrives once',
    START, async (c, server) => {
      const proxy = await startLostAnswerProxy(server.url, { delayMs: 2000 });
      try {
        const d = await c.device({ origin: proxy.url, beforeLoad: watchLine });
        await d.waitFor('Ver. - 1.0', 120000);
        // The program started only once the folder was read, and the line
        // said so meanwhile.
        const lines = await d.page.evaluate(() => window.klovixLines);
        const reading = lines.findIndex(([line]) => / — reading the class folder…$/.test(line));
        assert.ok(reading >= 0, lines.map(([line]) => line).join('\n'));
        assert.deepEqual(lines.slice(0, reading + 1).filter(([, started]) => started), []);
        await toMenu(d);
        await testOn(d, 'cat');
        await whenSent(d, 180000);
        assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
        await waitLine(d, / — saved$/);
        assert.ok(proxy.requests.some((r) => r.method === 'PUT' && r.path.endsWith('/ANN.RPT')));
      } finally {
        await proxy.close();
      }
    }],

  ['the server stopped during a save and started again: the result arrives once', START,
    async (c, server) => {
      const proxy = await startLostAnswerProxy(server.url);
      try {
        const d = await c.device({ origin: proxy.url });
        await toMenu(d);
        // The save's first request on the report is answered, and the
        // server is gone for the rest of it.
        const held = proxy.hold({ path: /\/ANN\.RPT$/ }, () => server.stop());
        await testOn(d, 'cat');
        await held;
        await waitLine(d, /^(?!.* — saved$)/);
        await server.start();
        await whenSent(d, 150000);
        assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
      } finally {
        await server.start();
        await proxy.close();
      }
    }],

  ['the answer to the result\'s PUT is lost: the result is there once', START, async (c, server) => {
    const proxy = await startLostAnswerProxy(server.url);
    try {
      const d = await c.device({ origin: proxy.url });
      await toMenu(d);
      const lost = proxy.lose({ method: 'PUT', path: /\/ANN\.RPT$/ });
      await testOn(d, 'cat');
      await lost;
      await whenSent(d);
      assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
    } finally {
      await proxy.close();
    }
  }],

  // 25 pages at once on each of six servers would be too heavy for a small
  // machine: the servers take this row in turn, and it comes last so that
  // they reach it at different moments.
  ['25 devices finish a test at once: 25 records, none lost or doubled', { ...START, ...MANY_LISTS },
    (c) => inTurn(async () => {
      const many = await Promise.all(MANY.map(() => c.device()));
      await Promise.all(many.map(toMenu));
      await Promise.all(many.map((d, i) => testOn(d, MANY[i])));
      await Promise.all(many.map((d) => whenSent(d, 180000)));
      assert.deepEqual(recordLists(c.file('ANN.RPT')).sort(), MANY.map((list) => list.toUpperCase()));
      await Promise.all(many.map((d) => waitLine(d, / — saved$/)));
    })],
];

test('device choreographies on each server', { concurrency: true }, async (t) => {
  if (noBrowser) {
    t.skip(noBrowser);
    return;
  }
  await Promise.all(SERVERS.map((kind) => t.test(kind, { skip: serverMissing(kind) || false },
    async (k) => {
      const server = await startServer(kind, { site });
      try {
        for (const [i, [name, files, run]] of ROWS.entries()) {
          if (!ROWS_RUN.test(name)) continue;
          await k.test(name, async () => {
            const c = await classFolder(server, `row${i + 1}`, files);
            try {
              await explained(c, async () => {
                await run(c, server);
                assert.deepEqual(c.problems(), []);
              });
            } finally {
              await c.close();
            }
          });
        }
      } finally {
        await server.close();
      }
    })));
});

// A proxy in front of a server that answers LOCK and UNLOCK itself with 405,
// as a server does whose locks the school has not turned on, while
// `locks` is false; everything else goes to the server.
async function lockSwitch(target) {
  const sw = { locks: false };
  const server = http.createServer((req, res) => {
    if (!sw.locks && (req.method === 'LOCK' || req.method === 'UNLOCK')) {
      req.resume();
      res.writeHead(405, { Allow: 'GET, HEAD, PUT, DELETE, OPTIONS, PROPFIND' }).end();
      return;
    }
    const upstream = http.request(new URL(req.url, target), { method: req.method, headers: req.headers },
      (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
    upstream.on('error', () => res.destroy());
    req.pipe(upstream);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  sw.url = `http://127.0.0.1:${server.address().port}/`;
  sw.close = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  });
  return sw;
}

const NO_LOCKS = / — 1 result waiting — the class folder offers no locks and ignores conditional writes: turn on WebDAV locks \(see the README\)$/;

// The servers that ignore conditional writes are safe only through their
// locks: without them a result waits on the device, saying so, and is sent
// once the locks are on.
test('without locks on a server that ignores conditions, a result waits with its line, never lost',
  { concurrency: true }, async (t) => {
    if (noBrowser) {
      t.skip(noBrowser);
      return;
    }
    await Promise.all(['nginx', 'rclone'].filter((kind) => SERVERS.includes(kind)).map((kind) =>
      t.test(kind, { skip: serverMissing(kind) || false }, async () => {
        const server = await startServer(kind, { site });
        const sw = await lockSwitch(server.url);
        const c = await classFolder(server, 'waits', START);
        try {
          await explained(c, async () => {
            const d = await c.device({ origin: sw.url });
            await toMenu(d);
            await testOn(d, 'cat');
            await waitLine(d, NO_LOCKS);
            const waiting = () => d.page.evaluate(async () =>
              (await window.klovixPage.keeper.pending()).map((op) => [op.kind, op.name]));
            assert.deepEqual(await waiting(), [['append', 'ANN.RPT']]);
            assert.equal(c.file('ANN.RPT'), '');
            // Kept on the device across a reload.
            await d.page.reload();
            await d.waitFor('Ver. - 1.0', 30000);
            await waitLine(d, NO_LOCKS);
            assert.deepEqual(await waiting(), [['append', 'ANN.RPT']]);
            // The school turns the locks on; the next visit sends it.
            sw.locks = true;
            await d.page.reload();
            await d.waitFor('Ver. - 1.0', 30000);
            await whenSent(d);
            assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
            assert.deepEqual(c.problems(), []);
          });
        } finally {
          await c.close();
          await sw.close();
          await server.close();
        }
      })));
  });

// The README's students' logins: the students' page reads and adds, the
// server refuses the students' deletes (lighttpd by asking for another
// login), and a drill's result reaches the report once all the same. Only
// the page's own hidden probe file may be asked to go, once per device; a
// class file never is, and a device's later visits ask for no DELETE at
// all and leave no more probe files.
const REFUSALS = { apache: '403 Forbidden', nginx: '403 Forbidden', lighttpd: '401 Unauthorized' };

test('the students\' login: their DELETE is refused, a drill\'s result arrives once', { concurrency: true },
  async (t) => {
    if (noBrowser) {
      t.skip(noBrowser);
      return;
    }
    await Promise.all(Object.entries(REFUSALS).filter(([kind]) => SERVERS.includes(kind)).map(
      ([kind, refusal]) => t.test(kind, { skip: serverMissing(kind) || false }, () => studentsDrill(kind, refusal))));
  });

async function studentsDrill(kind, refusal) {
  const logins = { teacher: 'teacher-secret', class5: 'class5-secret' };
  const student = `Basic ${Buffer.from('class5:class5-secret').toString('base64')}`;
  const server = await startServer(kind, { site, logins, block: `${kind}-students` });
  const c = await classFolder(server, 'students', { ...START, 'BOB.RPT': OLD });
  try {
    await explained(c, async () => {
      const refused = await fetch(`${c.url}BOB.RPT`, { method: 'DELETE', headers: { Authorization: student } });
      assert.equal(`${refused.status} ${refused.statusText}`, refusal);
      assert.equal(c.file('BOB.RPT'), OLD);
      // The requests each device's page sent: the paths of its DELETEs, and
      // every request on a probe file.
      const deletes = new Map();
      const probing = new Map();
      const isProbe = (p) => /\/\.klovix-probe-[^/]*$/.test(p);
      const studentDevice = async () => {
        const sent = [];
        const probe = [];
        const device = await c.device({ beforeLoad: async (page) => {
          await page.authenticate({ username: 'class5', password: logins.class5 });
          page.on('request', (req) => {
            const p = decodeURIComponent(new URL(req.url()).pathname);
            if (req.method() === 'DELETE') sent.push(p);
            if (isProbe(p)) probe.push(`${req.method()} ${p}`);
          });
        } });
        deletes.set(device, sent);
        probing.set(device, probe);
        return device;
      };
      const probes = (paths) => paths.filter(isProbe);
      // The page has learnt what the server offers, probe and all.
      const learnt = (device) => device.page.evaluate(() =>
        window.klovixPage.keeper.dav.capabilities().then((caps) => caps.safe));
      const d = await studentDevice();
      await toMenu(d);
      await testOn(d, 'cat');
      await whenSent(d);
      assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT']);
      await waitLine(d, / — saved$/);
      const e = await studentDevice();
      await toMenu(e);
      for (const device of [d, e]) {
        assert.equal(await learnt(device), true);
        const sent = deletes.get(device);
        assert.deepEqual(sent.filter((p) => !probes([p]).length), []);
        assert.ok(probes(sent).length <= 1, sent.join(' '));
      }
      // Each device's second visit: no probe, no DELETE.
      for (const device of [d, e]) {
        deletes.get(device).length = 0;
        probing.get(device).length = 0;
        await device.page.reload();
        await toMenu(device);
        assert.equal(await learnt(device), true);
        assert.deepEqual(deletes.get(device), []);
        assert.deepEqual(probing.get(device), []);
      }
      const hidden = fs.readdirSync(c.dir).filter((n) => n.startsWith('.klovix-probe-'));
      assert.ok(hidden.length <= 2, `probe files on the server: ${hidden.join(' ')}`);
      // A student's Delete Report is refused, saying so, and holds back no
      // later result.
      await d.press('9');
      await d.waitFor('Enter NAME of Report you want to ( DELETE ) ? ');
      await steps.line(d, 'BOB');
      await d.waitFor(steps.MENU);
      await waitLine(d, new RegExp(` — the class folder refused the save: ${refusal}$`));
      await testOn(d, 'cat');
      for (const until = Date.now() + 60000; recordLists(c.file('ANN.RPT')).length < 2;) {
        if (Date.now() > until) assert.fail(`the second result is not on the server: ${await classLine(d)}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.deepEqual(recordLists(c.file('ANN.RPT')), ['CAT', 'CAT']);
      assert.deepEqual(c.names(), ['ANN.RPT', 'BOB.RPT', 'CAT.FIL', 'KLOVIX10.MHZ']);
      assert.equal(c.file('BOB.RPT'), OLD);
      assert.deepEqual(c.problems(), []);
    });
  } finally {
    await c.close();
    await server.close();
  }
}
