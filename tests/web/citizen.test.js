// The web edition among the browser's own ways: the site folder, the
// browser's keys, updates of the site, screen readers, on-screen keyboards,
// the cost of an idle page, and what the page says it can and cannot do.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, describe, test } = require('node:test');

const harness = require('./harness.js');
const { site, contentType, startServer } = harness;
const { pageModule } = require('./page_modules.js');
let KlovixZip;
before(async () => {
  KlovixZip = await pageModule('zip.js');
});
const { WebDriver } = require('./drivers.js');
const steps = require('./session.js');

const rig = harness.siteAndBrowser();

// A page in a browser context of its own, or of `context`.
const openPage = (url = `${rig.server.url}?time-scale=0`, context = null, beforeLoad = null) =>
  harness.openPage(rig.browser, url, { context, beforeLoad });

// Polls `probe()` (in node) until it gives something other than false or
// null; the page's own timers stay untouched, which a poll inside the page
// would add to.
async function until(probe, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== false && value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The files the service worker caches, as its source names them.
function cachedFiles(dir) {
  const source = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const list = source.slice(source.indexOf('const FILES'), source.indexOf('];'));
  return [...list.matchAll(/'\.\/([^']+)'/g)].map((m) => m[1]);
}

describe('the site folder', () => {
  test('holds the site and nothing else', () => {
    const entries = fs.readdirSync(site, { withFileTypes: true });
    // The speech engine's folder is the one folder: the page fetches and keeps
    // it itself, only once speech is turned on.
    const folders = entries.filter((entry) => !entry.isFile()).map((entry) => entry.name);
    assert.deepEqual(folders, ['speech']);
    const files = entries.filter((entry) => entry.isFile()).map((entry) => entry.name).sort();
    assert.deepEqual(files, [...cachedFiles(site), 'sw.js'].sort());
  });
});

// --- the browser's keys -------------------------------------------------

// Whether the page cancels each key press, as a key event at its keyboard
// field: true for the keys it takes.
function takenKeys(page, presses) {
  return page.evaluate((list) => list.map(([key, mods]) => {
    const event = new KeyboardEvent('keydown', {
      key, bubbles: true, cancelable: true, ctrlKey: mods.includes('ctrl'),
      altKey: mods.includes('alt'), shiftKey: mods.includes('shift'),
      metaKey: mods.includes('meta'),
    });
    return !document.getElementById('keys').dispatchEvent(event);
  }), presses);
}

describe('the browser\'s keys', () => {
  test('the page takes only the keys the program reads', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const browsers = [
      ['r', 'ctrl'], ['F5', ''], ['l', 'ctrl'], ['f', 'ctrl'], ['p', 'ctrl'], ['s', 'ctrl'],
      ['d', 'ctrl'], ['=', 'ctrl'], ['-', 'ctrl'], ['0', 'ctrl'], ['+', 'ctrl shift'], ['F1', ''],
      ['F12', ''], ['ArrowLeft', 'alt'], ['Tab', 'ctrl'], ['w', 'ctrl'], ['t', 'ctrl'],
      ['n', 'ctrl'], ['a', 'ctrl'], ['c', 'ctrl'], ['c', 'meta'], ['v', 'ctrl'], ['Tab', 'shift'],
      ['BrowserBack', ''], ['BrowserForward', ''], ['BrowserRefresh', ''], ['ZoomToggle', ''],
      ['LaunchApplication1', ''], ['BrightnessDown', ''], ['BrightnessUp', ''],
      ['AudioVolumeMute', ''], ['AudioVolumeDown', ''], ['AudioVolumeUp', ''],
    ];
    const program = [
      ['Enter', ''], ['Escape', ''], ['Backspace', ''], ['Tab', ''], ['ArrowLeft', ''],
      ['ArrowLeft', 'ctrl'], ['End', 'ctrl'], ['Home', ''], ['Delete', ''], ['Insert', ''],
      ['F2', ''], ['F11', ''], ['Enter', 'alt'],
    ];
    const page = await openPage();
    try {
      await new WebDriver(page).waitFor('Ver. - 1.0');
      const taken = await takenKeys(page, [...browsers, ...program]);
      const wrong = [...browsers, ...program]
        .filter((press, i) => taken[i] !== i >= browsers.length)
        .map(([key, mods]) => `${mods} ${key}`.trim());
      assert.deepEqual(wrong, []);
    } finally {
      await page.close();
    }
  });

  test('Ctrl+C at a question copies and leaves the program as it was', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    const d = new WebDriver(page);
    try {
      await steps.firstStart(d);
      await d.press('1');
      await d.waitFor('Enter NAME of File you want to ( MAKE ) ? ');
      await d.type('ca');
      await page.keyboard.down('Control');
      await page.keyboard.press('c');
      await page.keyboard.up('Control');
      await steps.line(d, 't');
      await d.waitFor('How many Words do you want in File');
      const rows = await d.rows();
      assert.ok(!rows.some((row) => row.includes('*Break*')), rows.join('\n'));
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});

// --- a new build --------------------------------------------------------

describe('a new build', () => {
  test('reaches a device that visited before, from a server that sends only Last-Modified',
       async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    // The site as a school's server holds it: files last changed long ago,
    // which the browser's HTTP cache keeps for weeks by its own reckoning.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-site-'));
    fs.cpSync(site, dir, { recursive: true });
    const longAgo = new Date(Date.now() - 365 * 24 * 3600 * 1000);
    for (const name of fs.readdirSync(dir)) fs.utimesSync(path.join(dir, name), longAgo, longAgo);
    const school = await startServer(dir, { lastModified: true });
    const context = await rig.browser.createBrowserContext();
    try {
      let page = await openPage(school.url, context);
      await new WebDriver(page).waitFor('Ver. - 1.0');
      await page.waitForFunction(() => !!navigator.serviceWorker.controller);
      await page.close();

      // The new build: another title, and a worker that names another cache.
      const index = path.join(dir, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
        .replace('<title>KLOVIX</title>', '<title>KLOVIX new build</title>'));
      const worker = path.join(dir, 'sw.js');
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8')
        .replace(/const CACHE = 'klovix-[^']*'/, "const CACHE = 'klovix-newbuild'"));

      // The next visit starts the build it has, and says when the new one is
      // ready; its button starts it.
      page = await openPage(school.url, context);
      const d = new WebDriver(page);
      await d.waitFor('Ver. - 1.0');
      await page.waitForSelector('#update:not([hidden])', { timeout: 15000 });
      await Promise.all([page.waitForNavigation(), page.click('#update-start')]);
      assert.equal(await page.title(), 'KLOVIX new build');
      await d.waitFor('Ver. - 1.0');
      await page.close();

      // And so does any visit after it.
      page = await openPage(school.url, context);
      assert.equal(await page.title(), 'KLOVIX new build');
      await page.close();
    } finally {
      await context.close();
      await school.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('a new build during a test', () => {
  test('is offered only once the test is over', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const context = await rig.browser.createBrowserContext();
    try {
      let page = await openPage(`${rig.server.url}?time-scale=0`, context);
      await new WebDriver(page).waitFor('Ver. - 1.0');
      await page.waitForFunction(() => !!navigator.serviceWorker.controller);
      await page.close();
      page = await openPage(`${rig.server.url}?time-scale=0`, context);
      const d = new WebDriver(page);
      const offered = () => page.evaluate(() => !document.getElementById('update').hidden);
      await steps.firstStart(d);
      await steps.makeFile(d, 'cat', ['CAT']);
      await steps.reportLog(d, 'ann');
      await steps.startTest(d, 'ann', 'cat');
      // The new build's worker takes over now, in the middle of the test:
      // again until the page has heard it, as the page may still be
      // registering its worker.
      await page.waitForFunction(() => {
        navigator.serviceWorker.dispatchEvent(new Event('controllerchange'));
        return window.klovixPage.updateReady === true;
      }, { polling: 50 });
      assert.equal(await offered(), false);
      await d.press('x');
      for (let turn = 0; turn < 2; turn++) {
        await d.waitUntil(steps.emptyAnswer, 'the answer screen', 30000);
        assert.equal(await offered(), false);
        await d.type('CAT');
        await d.waitFor('? CAT');
        await d.press('Enter');
      }
      await d.waitFor('Hit  Key  to  Continue', 60000);
      await steps.continueToMenu(d);
      assert.equal(await offered(), true);
      await page.close();
    } finally {
      await context.close();
    }
  });
});

// --- an idle page -------------------------------------------------------

// Logs every drawing on the visible canvas as [x, y, w, h] in the
// picture's pixels.
function logDrawing(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const ctx = canvas.getContext('2d');
    const draw = ctx.drawImage.bind(ctx);
    window.drawn = [];
    ctx.drawImage = (...args) => {
      const sx = canvas.width / 640;
      const sy = canvas.height / 400;
      window.drawn.push(args.length === 9 ? [args[5] / sx, args[6] / sy, args[7] / sx, args[8] / sy]
                                          : ['whole']);
      return draw(...args);
    };
  });
}

// Keeps the page's pending timers, so that a test can tell when a hidden
// page has nothing left that could wake it, or that a short timer (the
// screen's reading for screen readers) has run: pendingTimers(maxMs) counts
// those set for at most maxMs.
function countTimers() {
  const pending = new Map();
  const set = window.setTimeout;
  const clear = window.clearTimeout;
  window.setTimeout = (fn, ms, ...args) => {
    const id = set.call(window, (...given) => {
      pending.delete(id);
      if (typeof fn === 'function') fn(...given);
    }, ms, ...args);
    pending.set(id, Number(ms) || 0);
    return id;
  };
  window.clearTimeout = (id) => {
    pending.delete(id);
    clear.call(window, id);
  };
  window.pendingTimers = (maxMs = Infinity) => [...pending.values()].filter((ms) => ms <= maxMs)
    .length;
}

// A cheap digest of the program's picture, for telling its states apart.
function pictureDigest() {
  const bytes = window.klovixPage.pictureBytes();
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; i++) hash = Math.imul(hash ^ bytes[i], 16777619);
  return hash >>> 0;
}

async function minimize(page, state) {
  const client = await page.createCDPSession();
  const { windowId } = await client.send('Browser.getWindowForTarget');
  await client.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
  await page.waitForFunction((hidden) => document.hidden === hidden, {}, state === 'minimized');
}

describe('an idle page', () => {
  test('repaints only the blinking cell, and nothing while hidden', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(undefined, null, (p) => p.evaluateOnNewDocument(countTimers));
    const d = new WebDriver(page);
    try {
      await steps.firstStart(d);
      // The page in front, as a shown page is: a page behind others may be
      // taken for hidden, which draws nothing.
      await page.bringToFront();
      await logDrawing(page);
      const waitsBefore = await page.evaluate(() => window.klovixPage.waits);
      // The picture between repaints, until the cursor has blinked a few
      // times: the blinking cell's two phases, the first of which was drawn
      // whole, and no other picture.
      const pictures = new Set();
      const blinks = await until(async () => {
        pictures.add(await page.evaluate(pictureDigest));
        const drawn = await page.evaluate(() => window.drawn);
        return drawn.length >= 4 ? drawn : null;
      }, 'four repaints of the blinking cell');
      assert.equal(pictures.size, 2);
      for (const [x, y, w, h] of blinks) {
        const oneCell = Math.floor(x / 8) === Math.floor((x + w - 1) / 8) &&
          Math.floor(y / 16) === Math.floor((y + h - 1) / 16);
        assert.ok(oneCell, `repainted ${x},${y} ${w}x${h}`);
      }
      // The program woke for the blinks and for nothing else.
      const [waits, repaints] = await page.evaluate(() => [window.klovixPage.waits,
                                                           window.drawn.length]);
      assert.ok(waits - waitsBefore <= repaints + 1,
                `the program woke ${waits - waitsBefore} times for ${repaints} repaints`);

      // Hidden, the program waits with no timer that could wake it: once the
      // page's last timers have run out, nothing but a key or showing the
      // page again can.
      await minimize(page, 'minimized');
      const before = await page.evaluate(() => [window.klovixPage.waits, window.drawn.length]);
      await until(() => page.evaluate(() => window.pendingTimers() === 0),
                  'the hidden page\'s timers to run out');
      const hidden = await page.evaluate(() => [window.klovixPage.waits, window.drawn.length]);
      assert.deepEqual(hidden, before, 'the program woke or drew while hidden');
      assert.equal(await page.evaluate(() => window.klovixPage.waiter !== null), true,
                   'the program is waiting');

      // Shown again, it is painted and blinks again; a key still works.
      await minimize(page, 'normal');
      await page.waitForFunction((n) => window.drawn.length > n + 1, {}, hidden[1]);
      await d.press('2');
      await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('the audio output rests a second after the last sound and wakes for the next',
       async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    const d = new WebDriver(page);
    // Every change of the audio output's state, with the audio clock at it:
    // the clock stands still while the output is suspended, so a sound that
    // ended before the output was suspended had the output running.
    const changes = () => page.evaluate(() => window.audioStates);
    const lastChange = async () => (await changes()).at(-1) || null;
    try {
      await steps.firstStart(d);
      await page.evaluate(() => {
        const audio = window.klovixPage.audio;
        window.audioStates = [{ state: audio.state, at: audio.currentTime }];
        audio.addEventListener('statechange', () =>
          window.audioStates.push({ state: audio.state, at: audio.currentTime }));
      });
      await until(() => page.evaluate(() => window.klovixPage.audioRests &&
                                      window.klovixPage.audio.state === 'suspended'),
                  'the audio output to rest after the first keys');
      // The bad-name screen beeps.
      await d.press('2');
      await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
      const rested = (await changes()).length;
      await steps.line(d, 'nosuch');
      await d.waitFor('Bad  File  Name');
      const beep = await page.waitForFunction(
        () => window.klovixPage.audioLog.find((e) => e.channel === 1));
      const { at, ms } = await beep.jsonValue();
      const end = await until(async () => {
        const last = await lastChange();
        return (await changes()).length > rested + 1 && last.state === 'suspended' ? last : null;
      }, 'the audio output to wake for the beep and rest again');
      const woke = (await changes()).slice(rested);
      assert.equal(woke[0].state, 'running', JSON.stringify(woke));
      // It rested only after the beep had sounded in full (how long after
      // is bench/web_idle.js's figure).
      assert.ok(end.at >= at + ms / 1000, `rested at ${end.at} s, the beep ended at ` +
                `${at + ms / 1000} s`);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});

// --- keyboard and screen readers -----------------------------------------

const focused = (page) => page.evaluate(() => document.activeElement.id);

// Every name in the page's accessibility tree, blanks squeezed.
async function accessibleNames(page) {
  const client = await page.createCDPSession();
  const { nodes } = await client.send('Accessibility.getFullAXTree');
  await client.detach();
  return nodes.filter((node) => !node.ignored && node.name && node.name.value)
    .map((node) => ({ role: node.role && node.role.value,
                      name: node.name.value.replace(/\s+/g, ' ').trim() }));
}

describe('keyboard and screen readers', () => {
  test('the buttons are reached by Shift+Tab and left by Escape or Tab', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    const d = new WebDriver(page);
    try {
      await steps.firstStart(d);
      assert.match(await page.evaluate(() => document.getElementById('bar').innerText),
                   /Shift\+Tab/);
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      const last = await focused(page);
      await page.keyboard.press('Tab');
      const before = await focused(page);
      await page.keyboard.up('Shift');
      assert.deepEqual([last, before], ['speech', 'import']);
      await page.keyboard.press('Escape');
      assert.equal(await focused(page), 'keys');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'keys');
      // None of it reached the program: the menu takes its next key.
      await d.press('2');
      await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('the screen\'s text reaches the accessibility tree once it is complete', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(undefined, null, (p) => p.evaluateOnNewDocument(countTimers));
    const d = new WebDriver(page);
    // Every text the live region is given, in order.
    const readOut = () => page.evaluate(() => window.readOut);
    const lastReadOut = async (text) => ((await readOut()).at(-1) || '').includes(text);
    try {
      await steps.firstStart(d);
      await page.evaluate(() => {
        const region = document.getElementById('screen-text');
        window.readOut = [region.textContent];
        new MutationObserver(() => window.readOut.push(region.textContent))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
      await until(() => lastReadOut('Enter Number ( 1 - 9 or 0 ) ?'), 'the menu read out');
      let names = await accessibleNames(page);
      assert.ok(names.some((n) => n.name === 'KLOVIX screen'), 'the canvas has a name');
      assert.ok(names.some((n) => n.name.includes('Enter Number ( 1 - 9 or 0 ) ?')),
                JSON.stringify(names));
      // The echo of typing is not read out as a new screen; the next one is.
      await d.press('1');
      await d.waitFor('Enter NAME of File you want to ( MAKE ) ? ');
      await until(() => lastReadOut('Enter NAME of File you want to ( MAKE ) ?'), 'the question');
      await d.type('cat');
      await d.waitFor('( MAKE ) ? cat');
      // The page reads the screen 100 ms after the program starts to wait.
      await until(() => page.evaluate(() => window.pendingTimers(100) === 0),
                  'the reading of the echo');
      await d.press('Enter');
      await d.waitFor('How many Words do you want in File');
      await until(() => lastReadOut('How many Words do you want in File'), 'the next screen');
      const texts = await readOut();
      const echoes = texts.slice(0, -1).filter((text) => text.includes('( MAKE ) ? c'));
      assert.deepEqual(echoes, [], 'the echo was read out');
      names = await accessibleNames(page);
      assert.ok(names.some((n) => n.name.includes('How many Words do you want in File')));
    } finally {
      await page.close();
    }
  });
});

// --- tablets and phones --------------------------------------------------

// Drives the page as an on-screen keyboard does: every key and word through
// the input method, never a key press. A word is composed letter by letter
// and must show on the canvas before it is committed.
class ImeDriver extends WebDriver {
  constructor(page, client) {
    super(page);
    this.client = client;
    this.composedShown = [];
  }
  press(key) {
    return this.client.send('Input.insertText', { text: key === 'Enter' ? '\n' : key });
  }
  async type(text) {
    for (let n = 1; n <= text.length; n++) {
      await this.client.send('Input.imeSetComposition',
                             { text: text.slice(0, n), selectionStart: n, selectionEnd: n });
    }
    const rows = await this.waitFor(text);
    const row = rows.findIndex((r) => r.includes(text));
    const col = rows[row].indexOf(text) + text.length - 1;
    // The last composed letter's cell is lit somewhere (80 or 40 columns).
    const wide = (await this.page.evaluate(() => window.klovixPage.textCells.widthCols)) === 40 ? 2 : 1;
    const picture = await this.page.evaluate(() => window.klovixPage.pictureBytes());
    const lit = [];
    for (let y = row * 16; y < row * 16 + 16; y++) {
      for (let x = col * 8 * wide; x < (col + 1) * 8 * wide; x++) {
        const i = (y * 640 + x) * 4;
        lit.push(picture[i] + picture[i + 1] + picture[i + 2]);
      }
    }
    this.composedShown.push([text, new Set(lit).size > 1]);
    await this.client.send('Input.insertText', { text });
  }
}

describe('tablets and phones', () => {
  test('a whole session through an on-screen keyboard', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(null);
    try {
      await page.setViewport({ width: 800, height: 1280, isMobile: true, hasTouch: true });
      await page.goto(`${rig.server.url}?time-scale=0`);
      const client = await page.createCDPSession();
      const d = new ImeDriver(page, client);
      await d.waitFor('Ver. - 1.0');
      // A tap gives the keyboard field the focus within the tap itself.
      await page.evaluate(() => {
        document.activeElement.blur();
        document.addEventListener('pointerup', () => {
          window.focusAtTap = document.activeElement.id;
        });
      });
      await page.touchscreen.tap(400, 300);
      assert.equal(await page.evaluate(() => window.focusAtTap), 'keys');
      assert.equal(await page.evaluate(() =>
        getComputedStyle(document.getElementById('keys')).fontSize), '16px');

      const shown = await steps.classSession(d);
      assert.match(shown.results.join('\n'), /Grade {3}= A\+/);
      assert.ok(shown.listing.some((row) => row.includes('CAT.FIL')), shown.listing.join('\n'));
      assert.deepEqual(d.composedShown.filter(([, lit]) => !lit), []);
      assert.ok(d.composedShown.length >= 4);

      // Backspace from a keyboard that sends only the input event.
      await d.press('2');
      await d.waitFor('Enter NAME of File you want to ( LIST ) ? ');
      await client.send('Input.insertText', { text: 'catx' });
      await d.waitFor('( LIST ) ? catx');
      await page.evaluate(() => document.getElementById('keys').dispatchEvent(
        new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true })));
      await d.press('Enter');
      await d.waitFor('End of FILE, Hit Key to Continue !');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });

  test('a phone upright gets the whole width and a word about turning it', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(null);
    const box = () => page.evaluate(() => {
      const canvas = document.getElementById('screen').getBoundingClientRect();
      const bar = document.getElementById('bar').getBoundingClientRect();
      return { w: canvas.width, h: canvas.height, turn: !document.getElementById('turn').hidden,
               bar: bar.height };
    });
    try {
      await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
      await page.goto(`${rig.server.url}?time-scale=0`);
      await new WebDriver(page).waitFor('Ver. - 1.0');
      const upright = await box();
      assert.equal(upright.w, 390);
      assert.ok(upright.turn, 'the page suggests turning the phone');
      // No keyboard, so no word about reaching the buttons by keys.
      assert.equal(await page.evaluate(() => document.getElementById('hint').hidden), true);
      await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true });
      await page.waitForFunction(() => document.getElementById('turn').hidden);
      const sideways = await box();
      // Within the rounding of a 4:3 picture to whole pixels of a bar of
      // fractional height.
      assert.ok(sideways.h >= 390 - sideways.bar - 2, `${sideways.h} of ${390 - sideways.bar}`);
      // An upright tablet shows the picture large enough as it is.
      await page.setViewport({ width: 820, height: 1180, isMobile: true, hasTouch: true });
      await page.waitForFunction(() => window.innerWidth === 820);
      assert.equal((await box()).turn, false);
    } finally {
      await page.close();
    }
  });
});

// --- what the page can do -----------------------------------------------

// The free bytes of a file listing on the screen.
const freeShown = (rows) => Number(/(\d+) +Bytes free/.exec(rows.join('\n'))[1]);

async function listingFree(page) {
  const d = new WebDriver(page);
  await steps.firstStart(d);
  const archive = KlovixZip.write([
    { name: 'CAT.FIL', data: new Uint8Array(Buffer.from('"CAT"\r\n')), mtime: new Date() },
  ]);
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await d.press('2');
  const rows = await d.waitFor('Bytes free');
  return freeShown(rows);
}

describe('what the page can do', () => {
  test('the listing shows the browser\'s estimate of the free space', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage();
    try {
      const shown = await listingFree(page);
      const { quota, usage } = await page.evaluate(() => navigator.storage.estimate());
      assert.notEqual(shown, 2048000000);
      assert.ok(Math.abs(shown - (quota - usage)) < 1 << 20, `${shown} against ${quota - usage}`);
      assert.ok(await page.evaluate(() => document.getElementById('insecure').hidden),
                'no word about HTTP on a secure address');
    } finally {
      await page.close();
    }
  });

  test('over plain HTTP the page says that offline use and installing need HTTPS', async (t) => {
    if (rig.noBrowser) return t.skip(rig.noBrowser);
    const page = await openPage(null);
    try {
      // A school's server on its own name, answered from the site folder.
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        const url = new URL(request.url());
        if (url.hostname !== 'klovix.school.test') return request.continue();
        const file = path.join(site, url.pathname === '/' ? 'index.html' : url.pathname.slice(1));
        if (!fs.existsSync(file)) return request.respond({ status: 404, body: '' });
        return request.respond({ status: 200, contentType: contentType(file),
                                 body: fs.readFileSync(file) });
      });
      await page.goto('http://klovix.school.test/?time-scale=0');
      const notice = await page.evaluate(() => {
        const line = document.getElementById('insecure');
        return line.hidden ? null : line.textContent.replace(/\s+/g, ' ');
      });
      assert.match(notice || '', /plain HTTP.*offline.*installed.*HTTPS/);
      assert.notEqual(await listingFree(page), 2048000000);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
});
