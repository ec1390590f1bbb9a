// The web edition's start-up, in headless Chromium against a local server:
// the first visit to the title screen, a repeat visit with no network, and
// the compressed size of the program. Prints table rows for run-all.sh.
// Usage: node bench/web_startup.js SITE_DIR [VISITS] [--check]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { startServer, launchBrowser } = require('../tests/web/harness.js');

// With --check, one short round of each figure: it shows that the bench
// runs (scripts/check-bench-commands.sh), not what it measures.
const check = process.argv.includes('--check');
const args = process.argv.slice(2).filter((arg) => arg !== '--check');
const site = path.resolve(args[0] || path.join('build-web', 'site'));
const visits = Number(args[1] || (check ? 1 : 7));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function titleMs(page) {
  await page.waitForFunction(() => window.klovixPage.screenRows().some((r) => r.includes('Ver. - 1.0')),
                             { polling: 10 });
  return page.evaluate(() => window.klovixPage.firstPictureMs);
}

(async () => {
  const compressed = ['klovix.wasm', 'klovix.js']
    .map((file) => zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
  const server = await startServer(site);
  const browser = await launchBrowser();
  const first = [];
  const offline = [];
  try {
    for (let i = 0; i < visits; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(server.url);
      first.push(await titleMs(page));
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.setOfflineMode(true);
      await page.reload();
      offline.push(await titleMs(page));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(`| web: first visit to the title screen (median of ${visits}, local server) | < 1 s | | ` +
              `${median(first).toFixed(0)} ms |`);
  console.log(`| web: repeat visit offline to the title screen (median of ${visits}) | < 300 ms | | ` +
              `${median(offline).toFixed(0)} ms |`);
  console.log('| web: klovix.wasm + klovix.js, gzip -9 | < 1.5 MB | | ' +
              `${(compressed / 1e6).toFixed(2)} MB |`);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
