// The web edition on a large class folder (Apache httpd of tests/web/
// dav_server.js) in headless Chromium, on this machine: a first visit of
// many devices at once to the title screen (the whole class read), the time
// from each device's results screen to its record on the server with more
// devices finishing at once, and an import of a zip of 4,000 files into the
// browser's own class. Prints table rows for run-all.sh.
// Usage: node bench/web_class_scale.js SITE_DIR [STUDENTS] [TESTS] [DEVICES] [FINISHING] [--check]
//        [--teacher]
// With --check, a small class and two devices: it shows that the bench runs
// (scripts/check-bench-commands.sh), not what it measures. With --teacher,
// the teacher view's row alone.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launchBrowser } = require('../tests/web/harness.js');
const { startDav } = require('../tests/web/dav_server.js');
const { WebDriver } = require('../tests/web/drivers.js');
const steps = require('../tests/web/session.js');
const { pageModule } = require('../tests/web/page_modules.js');

// The page's archive module (an ES module), loaded as the bench starts.
let KlovixZip;

const check = process.argv.includes('--check');
const teacherOnly = process.argv.includes('--teacher');
const args = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
const site = path.resolve(args[0] || path.join('build-web', 'site'));
const students = Number(args[1] || (check ? 20 : 1000));
const tests = Number(args[2] || (check ? 5 : 200));
const devices = Number(args[3] || (check ? 2 : 20));
const finishing = Number(args[4] || (check ? 2 : 25));
const ZIP_FILES = check ? 40 : 4000;

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const most = (values) => sorted(values)[values.length - 1];
const RECORD = '"12-26-2026","A+",100,1,2,2,0,"CAT.FIL"\r\n';
const student = (i) => `S${String(i).padStart(4, '0')}`;

// The class: a speed file, a list, and `students` reports of `tests` records.
function fillClass(dir) {
  fs.writeFileSync(path.join(dir, 'KLOVIX10.MHZ'), '33\r\n');
  fs.writeFileSync(path.join(dir, 'CAT.FIL'), '"CAT"\r\n');
  const report = RECORD.repeat(tests);
  for (let i = 0; i < students; i++) fs.writeFileSync(path.join(dir, `${student(i)}.RPT`), report);
  if (process.getuid?.() === 0) {
    const group = fs.readFileSync('/etc/group', 'utf8').includes('\nnogroup:') ? 'nogroup' : 'nobody';
    execFileSync('chown', ['-R', `nobody:${group}`, dir]);
  }
}

async function openDevice(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const d = new WebDriver(page);
  d.close = () => context.close();
  const started = Date.now();
  await page.goto(url);
  await d.waitFor('Ver. - 1.0', 120000);
  d.firstVisitMs = Date.now() - started;
  return d;
}

// Each device takes a test as a student of its own at the same moment:
// from its results screen to the record on the server.
async function resultsToServer(dav, all) {
  return Promise.all(all.map(async (d, i) => {
    await d.press('x');
    await d.waitFor(steps.MENU, 60000);
    await steps.takeTest(d, student(i), 'cat', ['CAT']);
    const shown = Date.now();
    const url = `${dav.folderUrl}${student(i)}.RPT`;
    for (;;) {
      const text = await (await fetch(url, { cache: 'no-store' })).text();
      if (text.length >= RECORD.length * (tests + 1)) return Date.now() - shown;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }));
}

async function zipImport(browser, url) {
  const files = Array.from({ length: ZIP_FILES }, (_, i) => ({
    name: `${student(i)}.RPT`, data: new Uint8Array(Buffer.from(RECORD.repeat(5), 'latin1')),
    mtime: new Date() }));
  const zip = Array.from(KlovixZip.write(files));
  const d = await openDevice(browser, url);
  try {
    return await d.page.evaluate(async (bytes) => {
      const started = performance.now();
      await window.klovixPage.importZip(new Uint8Array(bytes), false);
      return performance.now() - started;
    }, zip);
  } finally {
    await d.close();
  }
}

// The teacher view of the class: a first visit, a visit again (on the
// copy kept), and the same overview as a static page of the server; the
// median of a few rounds, each first visit in a browser of its own.
async function teacherView(browser, dav, site) {
  const view = `${dav.url}?view=teacher&class=dav/class/`;
  const isShown = () => window.klovixPage && window.klovixPage.teacherShown;
  const timed = async (page, url, shown) => {
    const started = Date.now();
    await page.goto(url);
    await page.waitForFunction(shown, { timeout: 120000, polling: 20 });
    return Date.now() - started;
  };
  const rounds = check ? 1 : 3;
  const first = [];
  const again = [];
  const still = [];
  const file = path.join(site, 'bench-overview.html');
  try {
    for (let i = 0; i < rounds; i++) {
      const context = await browser.createBrowserContext();
      try {
        const page = await context.newPage();
        first.push(await timed(page, view, isShown));
        again.push(await timed(page, view, isShown));
        if (i === 0) {
          fs.writeFileSync(file, await page.evaluate(async () =>
            (await fetch(document.getElementById('teacher').src)).text()));
        }
        still.push(await timed(page, `${dav.url}bench-overview.html`,
                               () => document.readyState === 'complete'));
      } finally {
        await context.close();
      }
    }
  } finally {
    fs.rmSync(file, { force: true });
  }
  return { rounds, first: median(first), again: median(again), still: median(still) };
}

const teacherRow = (size, teacher) =>
  `| web: teacher view of ${size}, first visit, visit again (median of ${teacher.rounds}) | ≤ 1.5 × the static page | ` +
  `the same overview as a static page: ${teacher.still} ms | ${teacher.first} ms, ${teacher.again} ms |`;

async function main() {
  KlovixZip = await pageModule('zip.js');
  // A copy the server's workers can read: run as root, they are nobody,
  // and the clone may be in a home only its owner enters.
  const served = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'klovix-bench-site-'));
  fs.chmodSync(served, 0o755);
  fs.cpSync(site, served, { recursive: true });
  const dav = await startDav({ site: served });
  fillClass(dav.folder);
  const browser = await launchBrowser();
  const url = `${dav.url}?time-scale=0&class=dav/class/`;
  const size = `${students} students × ${tests} tests`;
  const all = [];
  try {
    if (teacherOnly) {
      console.log(teacherRow(size, await teacherView(browser, dav, served)));
      return;
    }
    all.push(...await Promise.all(Array.from({ length: devices }, () => openDevice(browser, url))));
    const visits = all.map((d) => d.firstVisitMs);
    const more = Math.max(0, finishing - devices);
    all.push(...await Promise.all(Array.from({ length: more }, () => openDevice(browser, url))));
    const arrivals = await resultsToServer(dav, all.slice(0, finishing));
    const imported = await zipImport(browser, `${dav.url}?time-scale=0`);
    const teacher = await teacherView(browser, dav, served);
    console.log(`| web: first visit of ${devices} devices at once, ${size}, to the title screen (median, slowest) | < 2 s | | ` +
                `${median(visits)} ms, ${most(visits)} ms |`);
    console.log(`| web: ${finishing} devices finishing at once, results screen to the record on the server (median, slowest) | < 1 s | | ` +
                `${median(arrivals)} ms, ${most(arrivals)} ms |`);
    console.log(`| web: import of a zip of ${ZIP_FILES} reports into the browser's class | < 5 s | | ` +
                `${Math.round(imported)} ms |`);
    console.log(teacherRow(size, teacher));
  } finally {
    await Promise.all(all.map((d) => d.close()));
    await browser.close();
    await dav.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
