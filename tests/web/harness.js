// What the browser tests share: where the built site is, a static server
// for it on a loopback port, and one headless Chromium.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const os = require('node:os');

const root = path.resolve(__dirname, '../..');
// The site as scripts/build-web.sh leaves it, and its emscripten build tree
// beside it.
const site = path.resolve(process.env.KLOVIX_WEB_SITE || path.join(root, 'build-web', 'site'));
const wasmBuild = path.join(path.dirname(site), 'wasm');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};

// Serves `root` on 127.0.0.1 at a free port. Resolves to {url, close}. By
// default every answer says `Cache-Control: no-cache`; with `lastModified`
// it sends the file's `Last-Modified` and no Cache-Control, as many static
// servers do, which lets the browser's HTTP cache keep files by its own
// reckoning.
function startServer(root, { lastModified = false } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = path.normalize(decodeURIComponent(url.pathname));
    if (file.endsWith('/')) file += 'index.html';
    const full = path.join(root, file);
    if (!full.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(full, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': contentType(full) };
      if (lastModified) headers['Last-Modified'] = fs.statSync(full).mtime.toUTCString();
      else headers['Cache-Control'] = 'no-cache';
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

function chromiumPath() {
  for (const candidate of [process.env.KLOVIX_CHROMIUM, '/usr/bin/chromium',
                           '/usr/bin/chromium-browser']) {
    if (candidate && fs.existsSync(candidate)) return candidate;
  }
  return null;
}

// Starts the one Chromium of the run, with a profile of its own.
async function launchBrowser() {
  const puppeteer = require('puppeteer-core');
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('chromium is not installed');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, args, headless: true,
                                           userDataDir: profile, timeout: 60000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of `browser`, in a browser context of its own (no class files, no
// service worker, no HTTP cache of another page) unless `context` is given;
// closing the page closes the context it made. `problems` collects the
// page's uncaught errors; dialogs are accepted. `beforeLoad(page)` runs
// before `url` (when given) is opened.
async function openPage(browser, url, { context = null, viewport = { width: 1024, height: 800 },
                                        beforeLoad = null } = {}) {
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
  if (beforeLoad) await beforeLoad(page);
  if (viewport) await page.setViewport(viewport);
  // A load is awaited for up to two minutes rather than puppeteer's 30 s: a
  // test that opens many pages at once, beside other test files, may well
  // take longer on two cores, and the limit is only there for a page that
  // never loads.
  page.setDefaultNavigationTimeout(120000);
  if (url) await page.goto(url);
  return page;
}

// The site's server and the one Chromium of a test file: started before its
// tests, stopped after them. `needs` is the file of the site the tests cannot
// do without, `missing` what its absence means. When Chromium cannot start,
// `noBrowser` says why, and the browser tests skip with it.
function siteAndBrowser({ needs = 'klovix.wasm', missing = 'holds no web build' } = {}) {
  const { before, after } = require('node:test');
  const rig = { server: null, browser: null, noBrowser: null };
  before(async () => {
    if (!fs.existsSync(path.join(site, needs))) {
      throw new Error(`${site} ${missing}: run scripts/build-web.sh first`);
    }
    rig.server = await startServer(site);
    try {
      rig.browser = await launchBrowser();
    } catch (err) {
      rig.noBrowser = `chromium cannot start: ${err.message.split('\n')[0]}`;
      console.log(`# skipping the browser tests: ${rig.noBrowser}`);
    }
  });
  after(async () => {
    if (rig.browser) await rig.browser.close();
    if (rig.server) await rig.server.close();
  });
  return rig;
}

const contentType = (file) => TYPES[path.extname(file)] || 'application/octet-stream';

module.exports = { site, wasmBuild, contentType, startServer, launchBrowser, chromiumPath,
                   openPage, siteAndBrowser };
