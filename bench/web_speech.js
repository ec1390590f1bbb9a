// The web edition's speech engine, in headless Chromium against a local
// server: its compressed size with the English voice, and the time from the
// start of a visit with ?speech=say to the first word synthesised, on a
// first visit and on a repeat visit with no network. Prints table rows for
// run-all.sh.
// Usage: node bench/web_speech.js SITE_DIR [VISITS] [--check]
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
const visits = Number(args[1] || (check ? 1 : 5));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// What a visit with the English voice loads.
function englishBytes() {
  const speech = path.join(site, 'speech');
  const table = JSON.parse(fs.readFileSync(path.join(speech, 'voices.json'), 'utf8'));
  const files = ['espeak-ng.js', 'speech-worker.js', 'voices.json',
                 ...[...table.common, ...table.voices.en].map((f) => `espeak-ng-data/${f}`)];
  return files.map((file) => zlib.gzipSync(fs.readFileSync(path.join(speech, file)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
}

// Milliseconds from the page's start to the samples of "cat" back from the
// engine, asked for as soon as it has loaded.
async function firstWordMs(page) {
  await page.waitForFunction(() => window.klovixSpeech && window.klovixSpeech.worker, { polling: 5 });
  return page.evaluate(() => new Promise((resolve) => {
    const speech = window.klovixSpeech;
    const id = -1;
    const look = () => {
      const said = speech.finished.find((entry) => entry.id === id);
      if (said && said.samples.length) resolve(performance.now());
      else setTimeout(look, 1);
    };
    speech.request(id, 'cat');
    look();
  }));
}

(async () => {
  const compressed = englishBytes();
  const server = await startServer(site);
  const browser = await launchBrowser();
  const first = [];
  const offline = [];
  try {
    for (let i = 0; i < visits; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(`${server.url}?speech=say`);
      first.push(await firstWordMs(page));
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.setOfflineMode(true);
      await page.reload();
      offline.push(await firstWordMs(page));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log('| web: speech engine + English voice data, gzip -9 | < 2 MB | | ' +
              `${(compressed / 1e6).toFixed(2)} MB |`);
  console.log(`| web: speech, first visit to the first word synthesised (median of ${visits}, ` +
              `local server) | | | ${median(first).toFixed(0)} ms |`);
  console.log(`| web: speech, repeat visit offline to the first word synthesised (median of ${visits}) ` +
              `| | | ${median(offline).toFixed(0)} ms |`);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
