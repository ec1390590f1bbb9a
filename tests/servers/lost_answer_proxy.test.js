// The lost-answer proxy in front of a real Apache: the write lands, the
// client gets no answer, and neither libcurl (the desktop's client) nor
// Chromium sends the request again, even on a connection used before.
'use strict';

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');

const { startServer, serverMissing } = require('./servers.js');
const { startLostAnswerProxy } = require('./lost_answer_proxy.js');
const { request, lockToken, LOCK_BODY } = require('./probe.js');

const missing = serverMissing('apache');
let server = null;

before(async () => {
  if (!missing) server = await startServer('apache');
});
after(async () => {
  if (server) await server.close();
});

const onDisk = (name) => fs.readFileSync(path.join(server.folder, name), 'utf8');
const sent = (proxy, method, name) => proxy.requests
  .filter((r) => r.method === method && r.path.endsWith(`/${name}`)).length;

// Each client first asks for the folder (so its connection is a used one,
// where a silent close would make it resend) and then PUTs through the proxy.
const CLIENTS = {
  node: async (folderUrl, name, body) => {
    await request('OPTIONS', folderUrl);
    return request('PUT', folderUrl + name, { body }).then(() => 'answered', (err) => err.message);
  },
  curl: (folderUrl, name, body) => new Promise((resolve) => {
    const child = execFile('curl', ['-sS', '-o', '/dev/null', '-X', 'OPTIONS', folderUrl, '--next',
      '-sS', '-o', '/dev/null', '-X', 'PUT', '--data-binary', '@-', folderUrl + name],
    (err, _stdout, stderr) => resolve(err ? stderr.trim() : 'answered'));
    child.stdin.end(body);
  }),
  chromium: async (folderUrl, name, body) => {
    const { launchBrowser } = require('../web/harness.js');
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(folderUrl + 'PAGE.TXT');
      return await page.evaluate(async (url, text) => {
        try {
          await fetch(url, { method: 'PUT', body: text });
          return 'answered';
        } catch (err) {
          return String(err);
        }
      }, folderUrl + name, body);
    } finally {
      await browser.close();
    }
  },
};

function clientMissing(client) {
  if (client === 'curl' && !fs.existsSync('/usr/bin/curl')) return 'curl is not installed';
  if (client === 'chromium') {
    const { chromiumPath } = require('../web/harness.js');
    if (!chromiumPath()) return 'chromium is not installed';
    if (!fs.existsSync(path.resolve(__dirname, '../web/node_modules/puppeteer-core'))) {
      return 'puppeteer-core is not installed (npm ci in tests/web)';
    }
  }
  return null;
}

test('a lost answer to a PUT: the file is written and the PUT is sent once', { skip: missing || false },
  async (t) => {
    fs.writeFileSync(path.join(server.folder, 'PAGE.TXT'), 'page');
    for (const client of Object.keys(CLIENTS)) {
      await t.test(client, { skip: clientMissing(client) || false }, async () => {
        const proxy = await startLostAnswerProxy(server.url);
        try {
          const name = `${client.toUpperCase().slice(0, 8)}.RPT`;
          const lost = proxy.lose({ method: 'PUT', path: `/${name}` });
          const outcome = await CLIENTS[client](proxy.url + 'klovix/class5/', name, `record of ${client}`);
          await lost;
          assert.notEqual(outcome, 'answered');
          assert.equal(onDisk(name), `record of ${client}`);
          assert.equal(sent(proxy, 'PUT', name), 1, 'the PUT was sent again');
        } finally {
          await proxy.close();
        }
      });
    }
  });

test('only the nth matching request loses its answer; the others pass as the server gave them',
  { skip: missing || false }, async () => {
    const proxy = await startLostAnswerProxy(server.url);
    try {
      const folderUrl = `${proxy.url}klovix/class5/`;
      const lost = proxy.lose({ method: 'PUT', path: /\/NTH\.RPT$/, nth: 2 });
      const first = await request('PUT', `${folderUrl}NTH.RPT`, { body: 'one' });
      assert.equal(first.status, 201);
      await assert.rejects(request('PUT', `${folderUrl}NTH.RPT`, { body: 'two' }));
      assert.equal((await lost).status, 204);
      const third = await request('PUT', `${folderUrl}NTH.RPT`, { body: 'three' });
      assert.equal(third.status, 204);
      assert.equal(onDisk('NTH.RPT'), 'three');
      // A lock's token and a tagged If naming the proxy's address go through.
      const locked = await request('LOCK', `${folderUrl}NTH.RPT`, { body: LOCK_BODY,
        headers: { Depth: '0', Timeout: 'Second-30', 'Content-Type': 'application/xml' } });
      const token = lockToken(locked);
      assert.ok(token, `LOCK through the proxy: ${locked.status}`);
      const under = await request('PUT', `${folderUrl}NTH.RPT`, { body: 'four',
        headers: { If: `<${folderUrl}NTH.RPT> (<${token}>)` } });
      assert.equal(under.status, 204);
      await request('UNLOCK', `${folderUrl}NTH.RPT`, { headers: { 'Lock-Token': `<${token}>` } });
    } finally {
      await proxy.close();
    }
  });

test('a stalled answer: the write lands and the client gives up at its deadline', { skip: missing || false },
  async () => {
    const proxy = await startLostAnswerProxy(server.url);
    try {
      const lost = proxy.lose({ method: 'PUT', mode: 'stall' });
      await assert.rejects(request('PUT', `${proxy.url}klovix/class5/STALL.RPT`,
        { body: 'stalled', deadlineMs: 500 }), /no whole answer/);
      await lost;
      assert.equal(onDisk('STALL.RPT'), 'stalled');
    } finally {
      await proxy.close();
    }
  });
