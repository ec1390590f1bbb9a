// Real WebDAV servers for the tests, each started as an ordinary process on
// 127.0.0.1 with a free port and a temporary folder of its own, and stopped
// after. Kinds: apache, apache-nolocks, nginx, lighttpd, lighttpd-nolocks,
// rclone, webdav-server (npm's, run by webdav_server_main.js).
//
// A server's configuration is the README's own block: the fenced block after
// the line `<!-- server-config: NAME -->` in README.md. The harness wraps it
// in the few lines a process of its own needs (port, pid and log files, the
// modules Debian's packages load by default) and changes the block's text
// only by these rules:
//   /srv                      -> TEMP/srv (the classes are /srv/klovix; class5/ made there)
//   /var/www/klovix           -> the static site folder given (an empty one if none)
//   /etc/<any>/klovix.passwd  -> TEMP/klovix.passwd (made with htpasswd)
//   `listen 80;`, `--addr :8080` -> 127.0.0.1 and the free port
//   without a login, the block's authentication lines are dropped (Apache:
//   Auth* lines, and `Require valid-user` becomes `Require all granted`;
//   nginx: auth_basic*; lighttpd: auth.*; rclone: --htpasswd FILE).
// The lock databases are Debian's own lines: Apache includes
// /etc/apache2/mods-available/dav_fs.conf with APACHE_LOCK_DIR set to
// TEMP/lock (apache-nolocks leaves it out); lighttpd includes Debian's
// 10-webdav.conf with its sqlite path moved to TEMP (lighttpd-nolocks drops
// that line). Each server serves the site at /, except that rclone has no
// way to serve two trees (the site is copied into the served tree, as the
// README tells a school to do) and neither it nor webdav-server answers a
// folder with its index.html: there the page is at /index.html (`siteUrl`).
//
// As root, the servers whose workers give up root (Apache, nginx, lighttpd)
// run them as nobody, and the folders they write are given to nobody; rclone
// and webdav-server run as the test's own user.
'use strict';

const { spawn, spawnSync, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { freePort, answers } = require('../web/dav_server.js');

const README = path.resolve(__dirname, '../../README.md');
const APACHE = ['/usr/sbin/apache2', '/usr/sbin/httpd'].find((p) => fs.existsSync(p));
const APACHE_MODULES = '/usr/lib/apache2/modules';
const DEBIAN_DAV_FS = '/etc/apache2/mods-available/dav_fs.conf';
const NGINX = '/usr/sbin/nginx';
const NGINX_DAV_EXT = '/usr/lib/nginx/modules/ngx_http_dav_ext_module.so';
const LIGHTTPD = '/usr/sbin/lighttpd';
const LIGHTTPD_MODULES = '/usr/lib/lighttpd';
const DEBIAN_LIGHTTPD_WEBDAV = '/etc/lighttpd/conf-available/10-webdav.conf';
const DEBIAN_LIGHTTPD_AUTH = '/etc/lighttpd/conf-available/05-auth.conf';
const NPM_SERVER = path.join(__dirname, 'webdav_server_main.js');
const NPM_MODULE = path.resolve(__dirname, '../web/node_modules/webdav-server');

const KINDS = ['apache', 'apache-nolocks', 'nginx', 'lighttpd', 'lighttpd-nolocks', 'rclone',
  'webdav-server'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const asRoot = () => process.getuid?.() === 0;
const alive = (child) => child && child.exitCode === null && child.signalCode === null;

function onPath(program) {
  return spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;
}

// Why a kind of server cannot run here, or null.
function serverMissing(kind) {
  const need = {
    apache: [[APACHE, 'apache2'], [`${APACHE_MODULES}/mod_dav_fs.so`, 'mod_dav_fs']],
    nginx: [[NGINX, 'nginx'], [NGINX_DAV_EXT, 'libnginx-mod-http-dav-ext']],
    lighttpd: [[LIGHTTPD, 'lighttpd'], [`${LIGHTTPD_MODULES}/mod_webdav.so`, 'lighttpd-mod-webdav']],
    rclone: [],
    'webdav-server': [[NPM_MODULE, "npm's webdav-server (npm ci in tests/web)"]],
  }[kind.replace(/-nolocks$/, '')];
  if (!need) return `no server of the kind ${kind}`;
  for (const [file, what] of need) if (!file || !fs.existsSync(file)) return `${what} is not installed`;
  if (kind === 'rclone' && !onPath('rclone')) return 'rclone is not installed';
  return null;
}

// The README's block for a server, with the list's indentation taken off.
function readmeBlock(name, readme = fs.readFileSync(README, 'utf8')) {
  const marker = `<!-- server-config: ${name} -->`;
  const at = readme.indexOf(marker);
  if (at < 0) throw new Error(`README.md has no block ${marker}`);
  const match = /^([ \t]*)```[^\n]*\n([\s\S]*?)^[ \t]*```/m.exec(readme.slice(at + marker.length));
  if (!match) throw new Error(`README.md has no fenced block after ${marker}`);
  const indent = match[1];
  return match[2].split('\n').map((line) => (line.startsWith(indent) ? line.slice(indent.length) : line))
    .join('\n');
}

// The substitutions of the header, the same for every server.
function substitute(block, { srv, site, passwords, port }) {
  return block
    .replace(/(?<![\w/.-])\/srv(?=[/;\s"]|$)/gm, srv)
    .replaceAll('/var/www/klovix', site)
    .replace(/\/etc\/[\w.-]+\/klovix\.passwd/g, passwords)
    .replace(/listen 80;/g, `listen 127.0.0.1:${port};`)
    .replace(/--addr :8080/g, `--addr 127.0.0.1:${port}`);
}

const AUTH_LINES = {
  apache: (line) => (/^\s*Require valid-user\s*$/.test(line) ? line.replace('valid-user', 'all granted')
    : (/^\s*Auth\w+\s/.test(line) ? null : line)),
  nginx: (line) => (/^\s*auth_basic/.test(line) ? null : line),
  lighttpd: (line) => (/^\s*auth\./.test(line) ? null : line),
};

function withoutLogin(server, block) {
  if (server === 'rclone') return block.replace(/\s--htpasswd\s+\S+/g, '');
  return block.split('\n').map(AUTH_LINES[server]).filter((line) => line !== null).join('\n');
}

// The password file, made as the README says (htpasswd of apache2-utils),
// or in its {SHA} form where htpasswd is missing.
function writePasswords(file, logins) {
  fs.writeFileSync(file, '');
  for (const [user, password] of Object.entries(logins)) {
    if (onPath('htpasswd')) {
      execFileSync('htpasswd', ['-b', file, user, password], { stdio: 'ignore' });
    } else {
      const digest = crypto.createHash('sha1').update(password).digest('base64');
      fs.appendFileSync(file, `${user}:{SHA}${digest}\n`);
    }
  }
  fs.chmodSync(file, 0o644);
}

function nobodyGroup() {
  return spawnSync('getent', ['group', 'nogroup']).status === 0 ? 'nogroup' : 'nobody';
}

function workerIds() {
  const id = (args) => Number(execFileSync(args[0], args.slice(1), { encoding: 'utf8' }).trim().split(':')[2] ?? 0);
  return [id(['getent', 'passwd', 'nobody']), id(['getent', 'group', nobodyGroup()])];
}

// Folders a server's workers write to are theirs when they run as nobody.
function giveToWorkers(...dirs) {
  if (!asRoot()) return;
  execFileSync('chown', ['-R', `nobody:${nobodyGroup()}`, ...dirs]);
}

// rclone's tree holds the site too: as the README says, only the class
// folder is the server's to write. As root that is the owner's doing; as an
// ordinary user, who owns everything here, the site is made read-only.
function guardSite(tree, folder) {
  if (asRoot()) {
    giveToWorkers(folder);
    return;
  }
  setWritable(tree, folder, false);
}

function setWritable(tree, except, writable) {
  for (const entry of fs.readdirSync(tree, { withFileTypes: true })) {
    const full = path.join(tree, entry.name);
    if (full === except) continue;
    if (entry.isDirectory()) setWritable(full, except, writable);
    else fs.chmodSync(full, writable ? 0o644 : 0o444);
  }
  fs.chmodSync(tree, writable ? 0o755 : 0o555);
}

function apacheConfig(s) {
  const modules = ['mpm_event', 'authz_core', 'authn_core', 'auth_basic', 'authn_file', 'authz_user',
    'alias', 'mime', 'dir', 'dav', 'dav_fs', 'headers'];
  const lockLine = fs.existsSync(DEBIAN_DAV_FS) ? `Include ${DEBIAN_DAV_FS}`
    : 'DAVLockDB ${APACHE_LOCK_DIR}/DAVLock';
  return [
    `ServerRoot ${s.dir}`,
    ...modules.map((m) => `LoadModule ${m}_module ${APACHE_MODULES}/mod_${m}.so`),
    ...(asRoot() ? ['User nobody', `Group ${nobodyGroup()}`] : []),
    `Listen 127.0.0.1:${s.port}`,
    'ServerName 127.0.0.1',
    `PidFile ${s.dir}/httpd.pid`,
    `ErrorLog ${s.dir}/log/error.log`,
    'LogLevel warn',
    `DefaultRuntimeDir ${s.dir}/run`,
    'StartServers 1',
    'ThreadsPerChild 32',
    'MaxRequestWorkers 64',
    'KeepAliveTimeout 2',
    'TypesConfig /etc/mime.types',
    `DocumentRoot ${s.site}`,
    'DirectoryIndex index.html',
    `<Directory ${s.site}>`,
    '  Require all granted',
    '  Header set Cache-Control no-cache',
    '</Directory>',
    ...(s.locks ? [lockLine] : []),
    s.block,
    '',
  ].join('\n');
}

function nginxConfig(s) {
  const temp = (name) => `${name}_temp_path ${s.dir}/temp/${name};`;
  return [
    ...(asRoot() ? [`user nobody ${nobodyGroup()};`] : []),
    'daemon off;',
    'worker_processes 1;',
    `pid ${s.dir}/nginx.pid;`,
    `error_log ${s.dir}/log/error.log warn;`,
    `load_module ${NGINX_DAV_EXT};`,
    'events { worker_connections 256; }',
    'http {',
    'include /etc/nginx/mime.types;',
    'access_log off;',
    'keepalive_timeout 2;',
    ...['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(temp),
    s.block,
    '}',
    '',
  ].join('\n');
}

function lighttpdConfig(s) {
  let webdav = fs.existsSync(DEBIAN_LIGHTTPD_WEBDAV) ? fs.readFileSync(DEBIAN_LIGHTTPD_WEBDAV, 'utf8')
    : 'server.modules += ( "mod_webdav" )\nwebdav.sqlite-db-name = "/var/cache/lighttpd/lighttpd.webdav.db"\n';
  webdav = webdav.replace(/^(\s*webdav\.sqlite-db-name\s*=\s*)"[^"]*"/m,
    s.locks ? `$1"${s.dir}/lock/lighttpd.webdav.db"` : '');
  fs.writeFileSync(path.join(s.dir, '10-webdav.conf'), webdav);
  const auth = fs.existsSync(DEBIAN_LIGHTTPD_AUTH) ? `include "${DEBIAN_LIGHTTPD_AUTH}"`
    : 'server.modules += ( "mod_auth" )';
  return [
    `server.document-root = "${s.site}"`,
    `server.bind = "127.0.0.1"`,
    `server.port = ${s.port}`,
    `server.errorlog = "${s.dir}/log/error.log"`,
    `server.upload-dirs = ( "${s.dir}/temp" )`,
    ...(asRoot() ? ['server.username = "nobody"', `server.groupname = "${nobodyGroup()}"`] : []),
    'server.modules = ( "mod_indexfile", "mod_access", "mod_alias" )',
    'index-file.names = ( "index.html" )',
    'include_shell "/usr/share/lighttpd/create-mime.conf.pl"',
    ...(s.login ? [auth] : []),
    `include "${s.dir}/10-webdav.conf"`,
    s.block,
    'server.modules += ( "mod_staticfile" )',
    '',
  ].join('\n');
}

// The command line of a server kind: [program, arguments].
function commandLine(s) {
  const conf = path.join(s.dir, 'server.conf');
  switch (s.server) {
    case 'apache':
      fs.writeFileSync(conf, apacheConfig(s));
      return [APACHE, ['-f', conf, '-DFOREGROUND']];
    case 'nginx':
      fs.writeFileSync(conf, nginxConfig(s));
      return [NGINX, ['-p', s.dir, '-c', conf, '-e', `${s.dir}/log/error.log`]];
    case 'lighttpd':
      fs.writeFileSync(conf, lighttpdConfig(s));
      return [LIGHTTPD, ['-D', '-f', conf]];
    case 'rclone': {
      const words = s.block.trim().split(/\s+/);
      if (words[0] !== 'rclone') throw new Error(`the README's rclone block is no rclone command: ${s.block}`);
      const args = [...words.slice(1), '--config', path.join(s.dir, 'rclone.conf')];
      // As root, rclone runs as an account of its own, as the README says.
      if (asRoot()) return ['setpriv', ['--reuid=nobody', `--regid=${nobodyGroup()}`, '--clear-groups', 'rclone', ...args]];
      return ['rclone', args];
    }
    default: {
      const args = [NPM_SERVER, '--port', String(s.port), '--classes', s.classes, '--site', s.site];
      return [process.execPath, s.login ? [...args, '--logins', JSON.stringify(s.login)] : args];
    }
  }
}

// Children still running when the test process ends are stopped with it.
const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

async function launch(s) {
  const [program, args] = commandLine(s);
  const child = spawn(program, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, APACHE_LOCK_DIR: `${s.dir}/lock`, APACHE_RUN_DIR: s.dir,
      APACHE_LOG_DIR: s.dir },
  });
  running.add(child);
  child.once('exit', () => running.delete(child));
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const until = Date.now() + 15000;
  while (!(await answers(s.port))) {
    if (!alive(child) || Date.now() > until) {
      child.kill('SIGKILL');
      const log = path.join(s.dir, 'log', 'error.log');
      const logText = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
      throw new Error(`${s.kind} did not start: ${output}${logText}`);
    }
    await sleep(25);
  }
  return child;
}

function prepare(kind, options) {
  const server = kind.replace(/-nolocks$/, '');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `klovix-${kind}-`));
  fs.chmodSync(dir, 0o755);
  const classes = path.join(dir, 'srv', 'klovix');
  const folder = path.join(classes, 'class5');
  for (const sub of [folder, ...['lock', 'temp', 'log', 'run'].map((d) => path.join(dir, d))]) {
    fs.mkdirSync(sub, { recursive: true });
  }
  // Apache's runtime folder is not its workers' to write, as Debian's
  // /run/apache2 is not: without the lock database line Apache falls back
  // on a database there that it cannot open.
  fs.chmodSync(path.join(dir, 'run'), 0o555);
  let site = options.site || path.join(dir, 'site');
  if (server === 'rclone') {
    if (options.site) fs.cpSync(options.site, classes, { recursive: true });
    site = classes;
    guardSite(classes, folder);
  }
  fs.mkdirSync(site, { recursive: true });
  const passwords = path.join(dir, 'klovix.passwd');
  if (options.logins) writePasswords(passwords, options.logins);
  const s = { kind, server, dir, srv: path.join(dir, 'srv'), classes, folder, site, passwords, locks: !kind.endsWith('-nolocks'),
    login: options.logins || null };
  return s;
}

// Starts a server of `kind`. Options: `site` (a folder served at /),
// `logins` ({user: password, ...}; the first is the one the probe uses;
// none: no login asked), `block` (another README block than the kind's
// own, e.g. 'apache-students'). Resolves to {kind, url, folderUrl, folder,
// site, siteUrl, dir, auth, start, stop, close}: `folder` is the class
// folder class5/ on disk, `auth` the Authorization header of the first login.
async function startServer(kind, options = {}) {
  const missing = serverMissing(kind);
  if (missing) throw new Error(missing);
  const s = prepare(kind, options);
  s.port = await freePort();
  if (s.server !== 'webdav-server') {
    const block = substitute(readmeBlock(options.block || s.server), s);
    s.block = s.login ? block : withoutLogin(s.server, block);
  }
  if (['apache', 'nginx', 'lighttpd'].includes(s.server)) {
    giveToWorkers(s.classes, ...['lock', 'temp', 'log'].map((d) => path.join(s.dir, d)));
  }
  return handle(s, await launch(s));
}

// The running server's object (see startServer).
function handle(s, first) {
  let child = first;
  const url = `http://127.0.0.1:${s.port}/`;
  const base = s.server === 'rclone' ? url : `${url}klovix/`;
  const [user, password] = s.login ? Object.entries(s.login)[0] : [];
  const stop = async () => {
    if (!alive(child)) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
    child = null;
  };
  return {
    kind: s.kind,
    url,
    port: s.port,
    dir: s.dir,
    folder: s.folder,
    folderUrl: `${base}class5/`,
    site: s.site,
    siteUrl: ['rclone', 'webdav-server'].includes(s.server) ? `${url}index.html` : url,
    auth: user ? `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}` : null,
    start: async () => {
      if (!alive(child)) child = await launch(s);
    },
    stop,
    alive: () => alive(child),
    // Puts a file into the class folder as the server's own (its workers
    // may write it over). `name` is a string or the bytes of a name.
    writeFile: (name, data) => {
      const file = Buffer.concat([Buffer.from(`${s.folder}/`), Buffer.from(name)]);
      fs.writeFileSync(file, data);
      if (asRoot() && s.server !== 'webdav-server') fs.chownSync(file, ...workerIds());
    },
    close: async () => {
      await stop();
      if (s.server === 'rclone' && !asRoot()) setWritable(s.classes, s.folder, true);
      fs.rmSync(s.dir, { recursive: true, force: true });
    },
  };
}

module.exports = { KINDS, startServer, serverMissing, readmeBlock };
