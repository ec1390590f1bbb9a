// The README's school set-up, as its blocks start each server: the site on
// the class folder's origin, the students' login that adds but cannot
// delete or move, and rclone's tree whose site no login can change.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');

const { KINDS, startServer, serverMissing } = require('./servers.js');
const { request, lockToken, LOCK_BODY } = require('./probe.js');

const PAGE = '<!doctype html><title>KLOVIX</title>\n';
let site = null;

before(() => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-site-'));
  fs.writeFileSync(path.join(site, 'index.html'), PAGE);
  fs.chmodSync(site, 0o755);
  fs.chmodSync(path.join(site, 'index.html'), 0o644);
});
after(() => fs.rmSync(site, { recursive: true, force: true }));

async function withServer(kind, options, body) {
  const server = await startServer(kind, { site, ...options });
  try {
    await body(server);
  } finally {
    await server.close();
  }
}

const basic = (user, password) => `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}`;
const ok = (status) => status >= 200 && status < 300;

test('each server serves the site on the class folder\'s origin', { concurrency: true }, async (t) => {
  await Promise.all(KINDS.map((kind) => t.test(kind, { skip: serverMissing(kind) || false }, () =>
    withServer(kind, {}, async (server) => {
      assert.equal(new URL(server.siteUrl).origin, new URL(server.folderUrl).origin);
      const page = await request('GET', server.siteUrl);
      assert.equal(page.status, 200);
      assert.equal(page.body.toString(), PAGE);
    }))));
});

// The students' blocks of the README: class5 reads, adds and locks; only the
// teacher deletes or moves.
test('the students\' login adds records but cannot delete or move', { concurrency: true },
  async (t) => {
    const logins = { teacher: 'teacher-secret', class5: 'class5-secret' };
    const student = basic('class5', logins.class5);
    const teacher = basic('teacher', logins.teacher);
    // How each refuses: lighttpd asks for another login instead of refusing.
    const refusal = { apache: 403, nginx: 403, lighttpd: 401 };
    await Promise.all(Object.keys(refusal).map((kind) => t.test(kind,
      { skip: serverMissing(kind) || false }, () => withServer(kind, { logins, block: `${kind}-students` },
        async (server) => {
          const url = (name) => server.folderUrl + name;
          const put = await request('PUT', url('KIM.RPT'), { auth: student, body: 'one' });
          assert.ok(ok(put.status), `a student's PUT: ${put.status}`);
          const locked = await request('LOCK', url('KIM.RPT'), { auth: student, body: LOCK_BODY,
            headers: { Depth: '0', Timeout: 'Second-30', 'Content-Type': 'application/xml' } });
          const token = lockToken(locked);
          assert.ok(token, `a student's LOCK: ${locked.status}`);
          const under = await request('PUT', url('KIM.RPT'), { auth: student, body: 'one two',
            headers: { If: `<${url('KIM.RPT')}> (<${token}>)` } });
          assert.ok(ok(under.status), `a student's PUT under the lock: ${under.status}`);
          await request('UNLOCK', url('KIM.RPT'), { auth: student, headers: { 'Lock-Token': `<${token}>` } });
          for (const [method, headers] of [['DELETE', {}],
            ['MOVE', { Destination: url('KIM2.RPT'), Overwrite: 'F' }],
            ['COPY', { Destination: url('KIM.FIL'), Overwrite: 'T' }]]) {
            const refused = await request(method, url('KIM.RPT'), { auth: student, headers });
            assert.equal(refused.status, refusal[kind], `a student's ${method}`);
          }
          assert.equal(fs.readFileSync(path.join(server.folder, 'KIM.RPT'), 'utf8'), 'one two');
          assert.deepEqual(fs.readdirSync(server.folder), ['KIM.RPT']);
          const gone = await request('DELETE', url('KIM.RPT'), { auth: teacher });
          assert.ok(ok(gone.status), `the teacher's DELETE: ${gone.status}`);
          assert.ok(!fs.existsSync(path.join(server.folder, 'KIM.RPT')));
        }))));
  });

test('rclone\'s tree: the class folder is written, the site is not', { skip: serverMissing('rclone') || false },
  () => withServer('rclone', {}, async (server) => {
    const report = await request('PUT', `${server.folderUrl}KIM.RPT`, { body: 'one' });
    assert.ok(ok(report.status), `PUT in the class folder: ${report.status}`);
    const page = await request('PUT', server.siteUrl, { body: 'changed' });
    assert.ok(!ok(page.status), `PUT of the site's page: ${page.status}`);
    const fresh = await request('PUT', `${server.url}NEW.HTML`, { body: 'new' });
    assert.ok(!ok(fresh.status), `PUT of a new file beside the site: ${fresh.status}`);
    assert.equal((await request('GET', server.siteUrl)).body.toString(), PAGE);
  }));
