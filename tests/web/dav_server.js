// A WebDAV class folder for the browser tests: Debian's Apache httpd with
// mod_dav and mod_dav_fs, started as an ordinary process on 127.0.0.1 with a
// configuration, a folder and a port of its own, and stopped after. It also
// serves the built site, so that the class folder is on the page's origin.
'use strict';

const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const HTTPD = ['/usr/sbin/apache2', '/usr/sbin/httpd'].find((p) => fs.existsSync(p)) || null;
const MODULES = ['/usr/lib/apache2/modules', '/usr/lib/httpd/modules']
  .find((p) => fs.existsSync(p)) || null;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Why the server cannot run here, or null.
function davMissing() {
  if (!HTTPD || !MODULES) return 'apache2 is not installed';
  if (!fs.existsSync(path.join(MODULES, 'mod_dav_fs.so'))) return 'mod_dav_fs is missing';
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function answers(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.end();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

// A password file in Apache's format ({SHA} of the password), without
// needing htpasswd.
function passwordLine(user, password) {
  const digest = require('node:crypto').createHash('sha1').update(password).digest('base64');
  return `${user}:{SHA}${digest}\n`;
}

const MODULE_LIST = ['mpm_event', 'authz_core', 'authn_core', 'auth_basic', 'authn_file',
                     'authz_user', 'alias', 'mime', 'dir', 'dav', 'dav_fs', 'headers'];

// Starts httpd. `site` is served at /, the class folders under /dav/ (one
// folder `class/` made ready; `readonly/` refuses every write; `cors/`
// serves the site as http://localhost:PORT/), and /dav/login/ needs
// `user`/`password` when given. Resolves to {url, folder, dir, stop, start, path(name)}.
async function startDav({ site, user = null, password = null } = {}) {
  const missing = davMissing();
  if (missing) throw new Error(missing);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'klovix-dav-'));
  const dav = path.join(dir, 'dav');
  const locks = path.join(dir, 'locks');
  fs.mkdirSync(path.join(dav, 'class'), { recursive: true });
  fs.mkdirSync(path.join(dav, 'login'), { recursive: true });
  fs.mkdirSync(path.join(dav, 'readonly'), { recursive: true });
  fs.mkdirSync(path.join(dav, 'cors'), { recursive: true });
  fs.mkdirSync(locks);
  const root = site || path.join(dir, 'empty');
  fs.mkdirSync(root, { recursive: true });
  // Run as root, httpd's children give up to another user: let it write.
  const asRoot = process.getuid?.() === 0;
  let account = '';
  if (asRoot) {
    const group = spawnSync('getent', ['group', 'nogroup']).status === 0 ? 'nogroup' : 'nobody';
    account = `User nobody\nGroup ${group}\n`;
    execFileSync('chown', ['-R', `nobody:${group}`, dav, locks]);
    fs.chmodSync(dir, 0o755);
  }
  if (user) fs.writeFileSync(path.join(dir, 'passwords'), passwordLine(user, password));

  const port = await freePort();
  const conf = path.join(dir, 'httpd.conf');
  fs.writeFileSync(conf, [
    `ServerRoot ${dir}`,
    ...MODULE_LIST.map((m) => `LoadModule ${m}_module ${MODULES}/mod_${m}.so`),
    account,
    `Listen 127.0.0.1:${port}`,
    'ServerName 127.0.0.1',
    `PidFile ${dir}/httpd.pid`,
    `ErrorLog ${dir}/error.log`,
    'LogLevel warn',
    `DefaultRuntimeDir ${dir}`,
    'StartServers 1',
    'ThreadsPerChild 32',
    'MaxRequestWorkers 64',
    'KeepAliveTimeout 2',
    'TypesConfig /etc/mime.types',
    'AddType application/wasm .wasm',
    'AddType application/manifest+json .webmanifest',
    `DocumentRoot ${root}`,
    'DirectoryIndex index.html',
    `<Directory ${root}>`,
    '  Require all granted',
    '  Header set Cache-Control no-cache',
    '</Directory>',
    `DAVLockDB ${locks}/DAVLock`,
    `Alias /dav/ ${dav}/`,
    `<Directory ${dav}>`,
    '  Dav On',
    '  Require all granted',
    '</Directory>',
    // A folder for a site on another origin (the site as
    // http://localhost:PORT/), with the CORS headers of the README.
    `<Directory ${dav}/cors>`,
    `  Header always set Access-Control-Allow-Origin "http://localhost:${port}"`,
    '  Header always set Access-Control-Allow-Credentials "true"',
    '  Header always set Access-Control-Allow-Methods "GET, PUT, DELETE, PROPFIND, LOCK, UNLOCK, MOVE, OPTIONS"',
    '  Header always set Access-Control-Allow-Headers "Depth, Destination, Overwrite, If, If-Match, If-None-Match, Lock-Token, Timeout, Content-Type"',
    '  Header always set Access-Control-Expose-Headers "ETag, Lock-Token"',
    '</Directory>',
    // A folder the students may read but not write to.
    `<Directory ${dav}/readonly>`,
    '  <LimitExcept GET HEAD OPTIONS PROPFIND>',
    '    Require all denied',
    '  </LimitExcept>',
    '</Directory>',
    ...(user ? [
      `<Directory ${dav}/login>`,
      '  AuthType Basic',
      '  AuthName "KLOVIX class"',
      `  AuthUserFile ${dir}/passwords`,
      '  Require valid-user',
      '</Directory>'] : []),
    '',
  ].join('\n'));

  let child = null;
  const start = async () => {
    child = spawn(HTTPD, ['-f', conf, '-DFOREGROUND'], {
      stdio: ['ignore', 'ignore', 'pipe'],
      env: { ...process.env, APACHE_RUN_DIR: dir, APACHE_LOCK_DIR: dir, APACHE_LOG_DIR: dir },
    });
    let err = '';
    child.stderr.on('data', (chunk) => { err += chunk; });
    const until = Date.now() + 10000;
    while (!(await answers(port))) {
      if (child.exitCode !== null || Date.now() > until) {
        const log = fs.existsSync(`${dir}/error.log`) ? fs.readFileSync(`${dir}/error.log`, 'utf8') : '';
        throw new Error(`httpd did not start: ${err}${log}`);
      }
      await sleep(50);
    }
  };
  const stop = async () => {
    if (!child || child.exitCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
    child = null;
  };
  await start();
  const url = `http://127.0.0.1:${port}/`;
  return {
    url,
    port,
    dir,
    folder: path.join(dav, 'class'),
    folderUrl: `${url}dav/class/`,
    start,
    stop,
    // Stops the server and removes everything it had.
    close: async () => {
      await stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { startDav, davMissing, freePort, answers };
