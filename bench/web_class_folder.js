// The web edition with a class folder on Apache httpd (tests/web/dav_server.js)
// in headless Chromium, on this machine: the time from the results screen
// to the record on the server, the first visit to the title screen with the
// class folder set, and what a first visit loads. Prints table rows for
// run-all.sh.
// Usage: node bench/web_class_folder.js SITE_DIR [TESTS] [--check]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { launchBrowser } = require('../tests/web/harness.js');
const { startDav } = require('../tests/web/dav_server.js');
const { WebDriver } = require('../tests/web/drivers.js');
const steps = require('../tests/web/session.js');

// With --check, one short round of each figure: it shows that the bench
// runs (scripts/check-bench-commands.sh), not what it measures.
const check = process.argv.includes('--check');
const args = process.argv.slice(2).filter((arg) => arg !== '--check');
const site = path.resolve(args[0] || path.join('build-web', 'site'));
const tests = Number(args[1] || (check ? 1 : 5));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The site's own files a first visit fetches (the speech engine only comes
// with speech on), gzip -9.
function firstVisitBytes() {
  // Every script at the site's top: the program, the service worker and the
  // page's modules, which the page imports all at its start.
  const scripts = fs.readdirSync(site).filter((file) => file.endsWith('.js'));
  return ['index.html', 'klovix.wasm', 'manifest.webmanifest', 'klovix.svg', ...scripts]
    .filter((file) => fs.existsSync(path.join(site, file)))
    .map((file) => zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
}

async function main() {
  // A copy the server's workers can read: run as root, they are nobody,
  // and the clone may be in a home only its owner enters.
  const served = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'klovix-bench-site-'));
  fs.chmodSync(served, 0o755);
  fs.cpSync(site, served, { recursive: true });
  const dav = await startDav({ site: served });
  const browser = await launchBrowser();
  const put = (name, text) => fetch(dav.folderUrl + name, { method: 'PUT', body: text });
  await put('KLOVIX10.MHZ', '33\r\n');
  await put('CAT.FIL', '"CAT"\r\n');
  await put('ANN.RPT', '');
  const query = '?time-scale=0&class=dav/class/';
  try {
    const visits = [];
    for (let i = 0; i < tests; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(dav.url + query);
      const d = new WebDriver(page);
      await d.waitFor('Ver. - 1.0', 30000);
      visits.push(await page.evaluate(() => window.klovixPage.firstPictureMs));
      await context.close();
    }
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(dav.url + query);
    const d = new WebDriver(page);
    await d.waitFor('Ver. - 1.0', 30000);
    await page.waitForFunction(() => window.klovixPage.classState === 'saved');
    await d.press('x');
    await d.waitFor(steps.MENU);
    const arrivals = [];
    for (let i = 0; i < tests; i++) {
      await steps.takeTest(d, 'ann', 'cat', ['CAT']);
      const shown = Date.now();
      for (;;) {
        const text = await (await fetch(`${dav.folderUrl}ANN.RPT`, { cache: 'no-store' })).text();
        if (text.split('\r\n').length - 1 === i + 1) break;
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      arrivals.push(Date.now() - shown);
      await steps.continueToMenu(d);
    }
    await context.close();
    console.log(`| web: results screen to the record on the class folder (median of ${tests}, Apache httpd here) | < 1 s | | ` +
                `${median(arrivals)} ms |`);
    console.log(`| web: first visit with a class folder to the title screen (median of ${tests}) | < 1 s | | ` +
                `${Math.round(median(visits))} ms |`);
    console.log('| web: what a first visit loads, gzip -9 | < 1.5 MB | | ' +
                `${(firstVisitBytes() / 1e6).toFixed(2)} MB |`);
  } finally {
    await browser.close();
    await dav.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
