// The desktop's teacher's commands with --class on each real server, set up
// by the README's blocks with a login in ~/.netrc: what they print is what
// the same command prints in a copy of the folder on disk, and what they
// write lands on the server.
'use strict';

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const { KINDS, startServer, serverMissing } = require('./servers.js');
const { startLostAnswerProxy } = require('./lost_answer_proxy.js');

const root = path.resolve(__dirname, '../..');
const binary = path.resolve(process.env.KLOVIX_NATIVE_BINARY || path.join(root, 'build', 'klovix'));

// The class on each server at the start.
const CLASS = {
  'CAT.FIL': '"CAT"\r\n"DOG"\r\n',
  'ANN.RPT': '"01-04-2027","A+",100,1,2,2,0,"CAT.FIL"\r\n',
};
// A student whose name has a letter of the code page's upper half, added by
// the rows that need it: JOS\x82.RPT on disk, "JOSé.RPT" on a server.
const JOSE = { server: 'JOSé.RPT', local: Buffer.from('JOS\x82.RPT', 'latin1'),
  text: '"01-04-2027","B",50,1,2,1,1,"CAT.FIL"\r\n' };
const OTHER_DEVICE = '"CAT"\r\n"DOG"\r\n"OWL"\r\n';

// Combinations that fail because of the desktop's client, not the server;
// each is shown as skipped with its reason.
const CLIENT_FAULTS = {};

function run(args, { cwd, home }) {
  return new Promise((resolve) => {
    execFile(binary, args, { cwd, encoding: 'utf8', timeout: 30000,
      env: { ...process.env, HOME: home, NO_COLOR: '1', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' } },
    (err, stdout, stderr) => resolve({ status: err ? (err.code ?? 'killed') : 0, stdout, stderr }));
  });
}

const serverFile = (server, name) => {
  const file = path.join(server.folder, name);
  return fs.existsSync(file) ? fs.readFileSync(file, 'latin1') : null;
};

function addJose(server, local) {
  server.writeFile(JOSE.server, Buffer.from(JOSE.text, 'latin1'));
  fs.writeFileSync(Buffer.concat([Buffer.from(`${local}/`), JOSE.local]), JOSE.text, 'latin1');
}

// Each row: the command's arguments (before --class; WORDS and OTHER_WORDS
// are text files of words), and either `sameAsLocal` (its output is the local command's)
// or `check`. `before` readies the class, `proxy` makes the command go
// through a lost-answer proxy.
const ROWS = [
  { name: 'class --csv', args: ['class', '--csv'], sameAsLocal: true },
  { name: 'student ann', args: ['student', 'ann'], sameAsLocal: true },
  { name: 'import of a new list', args: ['import', 'WORDS', 'pets'],
    check: (r, server) => {
      assert.equal(r.status, 0, r.stderr);
      assert.equal(serverFile(server, 'PETS.FIL'), '"LION"\r\n"BIRD"\r\n');
    } },
  { name: 'import of a taken name', args: ['import', 'WORDS', 'cat'],
    check: (r, server) => {
      assert.equal(r.status, 1, r.stderr);
      assert.equal(serverFile(server, 'CAT.FIL'), CLASS['CAT.FIL']);
    } },
  { name: 'import --replace', args: ['import', '--replace', 'WORDS', 'cat'],
    check: (r, server) => {
      assert.equal(r.status, 0, r.stderr);
      assert.equal(serverFile(server, 'CAT.FIL'), '"LION"\r\n"BIRD"\r\n');
    } },
  // Another device changes the list after this command has read it.
  { name: 'import --replace of a list changed meanwhile', args: ['import', '--replace', 'OTHER_WORDS', 'cat'],
    proxy: (proxy, server) => proxy.hold({ method: 'GET', path: '/CAT.FIL', status: 200 },
      () => server.writeFile('CAT.FIL', Buffer.from(OTHER_DEVICE, 'latin1'))),
    check: (r, server) => {
      assert.notEqual(r.status, 0, r.stdout);
      assert.equal(serverFile(server, 'CAT.FIL'), OTHER_DEVICE);
    } },
  { name: 'class --csv with an accented student', args: ['class', '--csv'], before: addJose,
    sameAsLocal: true },
  { name: 'student josé', args: ['student', 'josé'], sameAsLocal: true },
];

async function runRow(row, server, home, local) {
  if (row.before) row.before(server, local);
  const files = { WORDS: 'words.txt', OTHER_WORDS: 'other-words.txt' };
  const args = row.args.map((a) => (files[a] ? path.join(home, files[a]) : a));
  const proxy = row.proxy ? await startLostAnswerProxy(server.url) : null;
  try {
    const held = proxy ? row.proxy(proxy, server) : null;
    const folderUrl = proxy ? server.folderUrl.replace(server.url, proxy.url) : server.folderUrl;
    const remote = await run([...args, '--class', folderUrl], { cwd: home, home });
    // The other device's change came between this command's reading and its
    // write-back (which then finds it, under its lock, and sends nothing).
    if (held) assert.ok(proxy.requests.some((r) => r.method === 'GET' && r.path.endsWith('/CAT.FIL')));
    if (row.sameAsLocal) {
      const here = await run(args, { cwd: local, home });
      assert.equal(here.status, 0, here.stderr);
      assert.equal(remote.status, 0, remote.stderr);
      assert.equal(remote.stdout, here.stdout);
    } else {
      row.check(remote, server);
    }
  } finally {
    if (proxy) await proxy.close();
  }
}

test('the teacher\'s commands with --class on each server', { concurrency: true,
  skip: fs.existsSync(binary) ? false : `no desktop build at ${binary}` }, async (t) => {
  await Promise.all(KINDS.filter((kind) => kind !== 'apache-nolocks').map((kind) => t.test(kind,
    { skip: serverMissing(kind) || false }, async (sub) => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-home-'));
      const server = await startServer(kind, { logins: { teacher: 'teacher-secret' } });
      try {
        fs.writeFileSync(path.join(home, '.netrc'),
          'machine 127.0.0.1 login teacher password teacher-secret\n', { mode: 0o600 });
        fs.writeFileSync(path.join(home, 'words.txt'), 'lion\nbird\n');
        fs.writeFileSync(path.join(home, 'other-words.txt'), 'emu\n');
        const local = path.join(home, 'local');
        fs.mkdirSync(local);
        for (const [name, text] of Object.entries(CLASS)) {
          server.writeFile(name, Buffer.from(text, 'latin1'));
          fs.writeFileSync(path.join(local, name), text, 'latin1');
        }
        for (const row of ROWS) {
          const fault = CLIENT_FAULTS[`${kind}: ${row.name}`] || CLIENT_FAULTS[`*: ${row.name}`];
          await sub.test(row.name, { skip: fault || false }, () => runRow(row, server, home, local));
        }
      } finally {
        await server.close();
        fs.rmSync(home, { recursive: true, force: true });
      }
    })));
});
