// Devices on a class folder, for the browser tests: a page in a browser
// context of its own (or a tab of a given one), taken offline and back, and
// waited on until its class line or its outbox says what a test expects.
'use strict';

const { openPage } = require('./harness.js');
const { WebDriver, sleep } = require('./drivers.js');
const steps = require('./session.js');

// A device: a page of `browser` at `url`, in a browser context of its own
// unless `context` is given.
async function openDevice(browser, url, { beforeLoad = null, context = null } = {}) {
  const page = await openPage(browser, url, { viewport: { width: 800, height: 640 }, beforeLoad,
                                              context });
  const d = new WebDriver(page);
  d.context = page.browserContext();
  d.close = () => page.close();
  return d;
}

// A device in a window of its own of the browser context `context`: tabs of
// one profile side by side, each shown (a hidden tab's program sleeps
// through its blinks, as it should).
async function openWindow(context, url) {
  const page = await context.newPage({ type: 'window' });
  page.problems = [];
  page.on('pageerror', (err) => page.problems.push(err.message));
  page.on('dialog', (dialog) => dialog.accept());
  await page.setViewport({ width: 800, height: 640 });
  await page.goto(url);
  const d = new WebDriver(page);
  d.context = context;
  d.close = () => page.close();
  return d;
}

// Every target of the device's context offline or online again, its
// service worker included.
async function setOffline(d, offline) {
  await d.page.setOfflineMode(offline);
  d.workers = d.workers || new Map();
  for (const target of d.context.targets()) {
    if (target.type() !== 'service_worker') continue;
    // The emulation belongs to the session that set it.
    if (!d.workers.has(target)) {
      const session = await target.createCDPSession();
      await session.send('Network.enable');
      d.workers.set(target, session);
    }
    await d.workers.get(target).send('Network.emulateNetworkConditions',
                       { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }
}

const classLine = (d) => d.page.evaluate(() => document.getElementById('class-line').textContent);

async function waitLine(d, pattern, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const line = await classLine(d);
    if (pattern.test(line)) return line;
    if (Date.now() > until) throw new Error(`the class line says "${line}", not ${pattern}`);
    await sleep(100);
  }
}

// From the title to the menu of a class whose speed is set. The waits are
// long: on a two-core machine many devices start at once beside the other
// test files.
async function toMenu(d) {
  await d.waitFor('Ver. - 1.0', 90000);
  await waitLine(d, / — saved/, 90000);
  // The folder's files are in the program's directory.
  await d.page.waitForFunction(() => window.klovixPage.fs.readdir('/klovix').includes('KLOVIX10.MHZ'),
                               { timeout: 90000 });
  await d.press('x');
  await d.waitFor(steps.MENU);
}

// Resolves once the class folder has every change of the device so far;
// fails after `timeoutMs` with the class line, never waiting for ever. The
// default outlasts a lock the device asked for and never heard of (it went
// offline meanwhile), which holds the file until the server lets it go:
// 60 s on nginx, which shows no lock's owner, and the backoff after it.
async function whenSent(d, timeoutMs = 150000) {
  let timer = null;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, timeoutMs, 'late'); });
  const sent = d.page.evaluate(() => window.klovixPage.whenSent().then(() => 'sent'));
  // Closing the page ends a send that was given up on.
  sent.catch(() => {});
  try {
    if ((await Promise.race([sent, late])) === 'late') {
      throw new Error(`not sent after ${timeoutMs} ms; the class line says "${await classLine(d)}"`);
    }
  } finally {
    clearTimeout(timer);
  }
}

module.exports = { openDevice, openWindow, setOffline, classLine, waitLine, toMenu, whenSent };
