// The web edition among the browser's own ways: the site folder, the
// browser's keys, updates of the site, screen readers, on-screen keyboards,
// the cost of an idle page, and what the page says it can and cannot do.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');

const { site, startServer, launchBrowser } = require('./harness.js');
const { WebDriver, sleep } = require('./drivers.js');
const steps = require('./session.js');

let server = null;
let browser = null;
let noBrowser = null;

before(async () => {
  if (!fs.existsSync(path.join(site, 'klovix.wasm'))) {
    throw new Error(`${site} holds no web build: run scripts/build-web.sh first`);
  }
  server = await startServer(site);
  try {
    browser = await launchBrowser();
  } catch (err) {
    noBrowser = `chromium cannot start: ${err.message.split('\n')[0]}`;
    console.log(`# skipping the browser tests: ${noBrowser}`);
  }
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// A page in a browser context of its own (no class files, no service
// worker, no HTTP cache of another test); closing the page closes it.
async function openPage(url = `${server.url}?time-scale=0`, context = null) {
  const own = context || (await browser.createBrowserContext());
  const page = await own.newPage();
  const close = page.close.bind(page);
  page.close = async () => {
    await close();
    if (!context) await own.close();
  };
  page.problems = [];
  page.on('pageerror', (err) => page.problems.push(err.message));
  page.on('dialog', (dialog) => dialog.accept());
  await page.setViewport({ width: 1024, height: 800 });
  if (url) await page.goto(url);
  return page;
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
    const folders = entries.filter((entry) => !entry.isFile()).map((entry) => entry.name);
    assert.deepEqual(folders, []);
    const files = entries.map((entry) => entry.name).sort();
    assert.deepEqual(files, [...cachedFiles(site), 'sw.js'].sort());
  });
});
