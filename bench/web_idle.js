// What the web edition costs when nothing happens, in headless Chromium
// (software rendering) against a local server, counting the CPU of all of
// Chromium's processes, side by side in the same run with what it is held
// against: about:blank, and a page that only blinks one canvas cell four
// times a second (the floor of a blinking cursor in a browser). Also when
// the audio output rests after the last sound, and the CPU of the 42
// circles of the announcement at 33 MHz. Prints one line per figure:
// name<TAB>value, for run-all.sh; the idle figures are medians of ROUNDS.
// Usage: node bench/web_idle.js SITE_DIR [SECONDS] [ROUNDS] [--check]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser } = require('../tests/web/harness.js');
const { pageModule } = require('../tests/web/page_modules.js');

// The page's archive module (an ES module), loaded as the bench starts.
let KlovixZip;

// With --check, one short round of each figure: it shows that the bench
// runs (scripts/check-bench-commands.sh), not what it measures.
const check = process.argv.includes('--check');
const args = process.argv.slice(2).filter((arg) => arg !== '--check');
const site = path.resolve(args[0] || path.join('build-web', 'site'));
const seconds = Number(args[1] || (check ? 0.5 : 10));
const ROUNDS = Number(args[2] || (check ? 1 : 3));
// How long the page is left to settle before a stretch is measured.
const settleMs = (ms) => sleep(check ? 0 : ms);
// 42 circles at 33 MHz: 42 x circleDelay 175 x 10 ms / 33.
const ANNOUNCEMENT_S = (42 * 175 * 0.01) / 33;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every process below `root` (Chromium's renderers, GPU and utility
// processes), and `root` itself.
function processTree(root) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  return tree;
}

// On-CPU nanoseconds of every thread of every process of the tree, by
// thread, so that a thread that ends during a stretch is not counted
// against it.
function cpuByThread(root) {
  const threads = new Map();
  for (const pid of processTree(root)) {
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        const ns = Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
        threads.set(`${pid}/${task}`, ns);
      } catch {
        // gone meanwhile
      }
    }
  }
  return threads;
}

// The share of one core that all of Chromium's processes used over `ms`.
async function cpuShare(root, ms) {
  const start = cpuByThread(root);
  const t0 = process.hrtime.bigint();
  await sleep(ms);
  const end = cpuByThread(root);
  const elapsedNs = Number(process.hrtime.bigint() - t0);
  let used = 0;
  for (const [thread, ns] of end) used += ns - (start.get(thread) || 0);
  return used / elapsedNs;
}

const percent = (share) => `${(share * 100).toFixed(2)} % of a core`;

// A canvas of the size the page's canvas has, of which one text cell is
// drawn four times a second, each time through the same drawImage path.
const BLINKING_CELL = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="W" height="H" style="width:CSSWpx;height:CSSHpx"></canvas><script>
const c = document.getElementById('c');
const ctx = c.getContext('2d');
const cell = document.createElement('canvas');
cell.width = 8; cell.height = 16;
const cc = cell.getContext('2d');
let on = false;
setInterval(() => {
  on = !on;
  cc.fillStyle = on ? '#aaa' : '#000';
  cc.fillRect(0, 14, 8, 2);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(cell, 0, 0, 8, 16, 320 * c.width / 640, 352 * c.height / 400,
                8 * c.width / 640, 16 * c.height / 400);
}, 250);
</script></body></html>`;

async function waitFor(page, text, timeoutMs = 30000) {
  await page.waitForFunction((t) => window.klovixPage.screenRows().some((r) => r.includes(t)),
                             { timeout: timeoutMs, polling: 20 }, text);
}

async function newPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 800 });
  page.closeAll = () => context.close();
  return page;
}

async function setWindow(page, windowState) {
  const client = await page.createCDPSession();
  const { windowId } = await client.send('Browser.getWindowForTarget');
  await client.send('Browser.setWindowBounds', { windowId, bounds: { windowState } });
}

async function klovixMenu(browser, server) {
  const page = await newPage(browser);
  await page.goto(server.url);
  await waitFor(page, 'Ver. - 1.0');
  await page.keyboard.press('x');
  await waitFor(page, 'Enter Speed of Computer');
  await page.keyboard.press('5');
  await waitFor(page, 'Enter Number ( 1 - 9  or  0 ) ?');
  return page;
}

// Seconds from the end of the bad-name screen's beep to the audio output's
// rest.
function audioRest(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const klovix = window.klovixPage;
    const poll = () => {
      const beep = klovix.audioLog.filter((e) => e.channel === 1).pop();
      if (!beep || klovix.audio.state !== 'running') return setTimeout(poll, 5);
      const endsMs = performance.now() + (beep.at + beep.ms / 1000 - klovix.audio.currentTime) * 1000;
      klovix.audio.addEventListener('statechange', () => {
        if (klovix.audio.state === 'suspended') resolve((performance.now() - endsMs) / 1000);
      });
    };
    poll();
  }));
}

async function announcement(page, root) {
  const archive = KlovixZip.write([
    { name: 'ZEBRA.FIL', data: new Uint8Array(Buffer.from('"ZEBRA"\r\n')), mtime: new Date() },
    { name: 'KIM.RPT', data: new Uint8Array(0), mtime: new Date() },
  ]);
  await page.evaluate((bytes) => window.klovixPage.importZip(new Uint8Array(bytes), false),
                      Array.from(archive));
  await page.keyboard.press('6');
  await waitFor(page, 'Please Enter Your ( NAME ) ? ');
  await page.keyboard.type('kim');
  await page.keyboard.press('Enter');
  await waitFor(page, 'Enter NAME of File you want to ( USE ) ? ');
  await page.keyboard.type('zebra');
  await page.keyboard.press('Enter');
  await waitFor(page, 'Hit Key to Start');
  await sleep(1000);
  await page.keyboard.press('x');
  return cpuShare(root, ANNOUNCEMENT_S * 1000);
}

// What the page itself does from now until `since()` is called: how often
// the program wakes, and the seconds of script and of all the main thread's
// tasks, each a second. The menu's question mark blinks four times a second,
// so the program should wake about that often and for nothing else.
async function pageWork(page) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const sample = async () => {
    const { metrics } = await client.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), script: get('ScriptDuration'),
             waits: await page.evaluate(() => window.klovixPage.waits), at: Date.now() };
  };
  const start = await sample();
  return {
    since: async () => {
      const end = await sample();
      const s = (end.at - start.at) / 1000;
      await client.detach();
      return { waits: (end.waits - start.waits) / s, script: (end.script - start.script) / s,
               task: (end.task - start.task) / s };
    },
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  KlovixZip = await pageModule('zip.js');
  const server = await startServer(site);
  const browser = await launchBrowser();
  const root = browser.process().pid;
  const ms = seconds * 1000;
  const figures = { blank: [], cell: [], menu: [], hidden: [], work: [] };
  let rest = null;
  let during = null;
  let state = null;
  try {
    // Chromium's own start settles first.
    await settleMs(5000);
    for (let round = 0; round < ROUNDS; round++) {
      let page = await newPage(browser);
      await page.goto('about:blank');
      await settleMs(1000);
      figures.blank.push(await cpuShare(root, ms));
      await page.closeAll();

      // The main menu, its audio context opened by the first keys.
      page = await klovixMenu(browser, server);
      const size = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        return { w: canvas.width, h: canvas.height, cssW: canvas.clientWidth,
                 cssH: canvas.clientHeight };
      });
      await settleMs(3000);
      const work = await pageWork(page);
      figures.menu.push(await cpuShare(root, ms));
      figures.work.push(await work.since());
      state = await page.evaluate(() => window.klovixPage.audio && window.klovixPage.audio.state);
      await setWindow(page, 'minimized');
      await settleMs(1000);
      figures.hidden.push(await cpuShare(root, ms));
      await setWindow(page, 'normal');
      await settleMs(500);
      if (round === ROUNDS - 1) {
        await page.keyboard.press('2');
        await waitFor(page, 'Enter NAME of File you want to ( LIST ) ? ');
        await page.keyboard.type('nosuch');
        await page.keyboard.press('Enter');
        rest = await audioRest(page);
        await page.keyboard.press('x');
        await waitFor(page, 'Enter NAME of File you want to ( LIST ) ? ');
        await page.keyboard.press('Enter');
        await waitFor(page, 'Enter Number ( 1 - 9  or  0 ) ?');
        during = await announcement(page, root);
      }
      await page.closeAll();

      page = await newPage(browser);
      await page.setContent(BLINKING_CELL.replace('W', size.w).replace('H', size.h)
        .replace('CSSW', size.cssW).replace('CSSH', size.cssH));
      await settleMs(1000);
      figures.cell.push(await cpuShare(root, ms));
      await page.closeAll();
    }
    const { work, ...idle } = figures;
    const m = Object.fromEntries(Object.entries(idle).map(([k, v]) => [k, median(v)]));
    const middle = (key) => median(work.map((w) => w[key]));
    console.log(`web idle about:blank\t${percent(m.blank)}`);
    console.log(`web idle blinking cell\t${percent(m.cell)}`);
    console.log(`web idle main menu\t${percent(m.menu)}, ` +
                `${((m.menu - m.cell) * 100).toFixed(2)} points over the blinking cell, audio ${state}`);
    console.log(`web idle main menu page work\t${middle('waits').toFixed(1)} wake-ups/s, ` +
                `${(middle('script') * 1000).toFixed(1)} ms of script/s, ` +
                `${(middle('task') * 1000).toFixed(1)} ms of tasks/s`);
    console.log(`web idle hidden\t${percent(m.hidden)}, ` +
                `${((m.hidden - m.blank) * 100).toFixed(2)} points over about:blank`);
    console.log(`web audio rest\t${rest.toFixed(2)} s after the last sound ended`);
    console.log(`web announcement at 33 MHz\t${percent(during)}`);
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
