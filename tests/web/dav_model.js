// An in-memory WebDAV server behind a fetch-compatible function, for the
// class folder client's tests. Each profile copies what one real server does
// with locks, conditions and ETags; faults (a lost answer, a stalled body, a
// refusal) hit the next request. The server logs every request and every
// change of a file, so that the tests can check what was ever sent.
'use strict';

const { DOMParser } = require('@xmldom/xmldom');

const FOLDER = '/class/';

// The page's DOMParser, for node: a broken document gives null.
function parseXml(text) {
  try {
    return new DOMParser({ onError() {} }).parseFromString(text, 'application/xml');
  } catch {
    return null;
  }
}

// What each server does. lockStatus: the answer to LOCK without locks.
// lockNull: LOCK of a free name leaves a resource that GET does not find
// (otherwise an empty file). atomic: a condition is checked and the write
// made in one step. etags: 'apache' (weak for a second after a change),
// 'strong' or 'none'; listEtag: how the listing gives them. tagDecoded: an
// If header's tag names the file by its path's bytes, not percent-encoded.
// getEtag false: a GET answers without ETag or date (the listing has them).
// lockLeavesFile: a refused LOCK of a free name makes it an empty file.
const PROFILES = {
  // showsOwner: a lock's owner is in its lockdiscovery (nginx and lighttpd
  // leave it out).
  apache: { dav: '1,2', locks: true, lockNull: true, conditions: true, atomic: false,
            etags: 'apache', listEtag: 'quoted', untaggedIf424: true, showsOwner: true },
  // Without DAVLockDB Apache still says class 2, and LOCK fails with 500.
  'apache-nolock': { dav: '1,2', locks: false, lockStatus: 500, conditions: true, atomic: false,
                     etags: 'apache', listEtag: 'quoted' },
  nginx: { dav: '2', locks: true, conditions: false, etags: 'strong', listEtag: 'none',
           tagDecoded: true },
  lighttpd: { dav: '1,2,3', locks: true, conditions: true, atomic: true, etags: 'strong',
              listEtag: 'quoted', getEtag: false },
  'lighttpd-nolock': { dav: '1,3', locks: false, lockStatus: 500, lockLeavesFile: true,
                       conditions: true, atomic: true, etags: 'strong', listEtag: 'quoted',
                       getEtag: false },
  rclone: { dav: '1,2', locks: true, conditions: false, etags: 'strong', listEtag: 'bare' },
  'webdav-server': { dav: '1,2', locks: true, lockNull: true, conditions: false, etags: 'strong',
                     listEtag: 'quoted', getEtag: false },
  // No locks and no conditions: nothing can be changed safely.
  bare: { dav: '1', locks: false, lockStatus: 405, conditions: false, etags: 'strong',
          listEtag: 'quoted' },
};

const LOCK_MS = 30000;

// A small seeded generator, so that a simulated run's jitter and probe
// names replay.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');
const bytesOf = (text) => new Uint8Array(Buffer.from(text, 'latin1'));

// Time that passes only when told to: timers fire in order of their due
// time when the test advances the clock.
class Clock {
  constructor() {
    this.time = 1_800_000_000_000;
    this.timers = new Map();
    this.next = 1;
  }
  now() {
    return this.time;
  }
  setTimeout(fn, ms) {
    const id = this.next++;
    this.timers.set(id, { fn, due: this.time + Math.max(0, ms || 0), id });
    return id;
  }
  clearTimeout(id) {
    this.timers.delete(id);
  }
  // Fires the earliest timer (and those due with it); false when none.
  fire() {
    if (!this.timers.size) return false;
    const due = Math.min(...[...this.timers.values()].map((t) => t.due));
    this.time = Math.max(this.time, due);
    for (const t of [...this.timers.values()].sort((a, b) => a.id - b.id)) {
      if (t.due > due) continue;
      this.timers.delete(t.id);
      t.fn();
    }
    return true;
  }
}

// Runs `work` while firing the clock's timers whenever nothing else is left
// to do; for tests without a scheduler.
async function withClock(clock, work) {
  let finished = false;
  const result = work().finally(() => {
    finished = true;
  });
  result.catch(() => {});
  while (!finished) {
    await new Promise((resolve) => setImmediate(resolve));
    if (!finished && !clock.fire()) await new Promise((resolve) => setImmediate(resolve));
  }
  return result;
}

const headerMap = (headers) =>
  new Map(Object.entries(headers || {}).map(([k, v]) => [k.toLowerCase(), String(v)]));

// The tokens of an If header, each with the resource it names (null when
// untagged): `<url> (<token>)` or `(<token>)`.
function ifTokens(value) {
  const out = [];
  const re = /(?:<([^>]*)>\s*)?\(\s*<([^>]*)>\s*\)/g;
  for (let m = re.exec(value); m; m = re.exec(value)) out.push({ tag: m[1] || null, token: m[2] });
  return out;
}

// The bytes a path segment names, as a latin1 string.
function segmentName(segment) {
  const out = [];
  for (let i = 0; i < segment.length; i++) {
    const hex = segment.slice(i + 1, i + 3);
    if (segment[i] === '%' && /^[0-9a-fA-F]{2}$/.test(hex)) {
      out.push(parseInt(hex, 16));
      i += 2;
    } else {
      out.push(...Buffer.from(segment[i], 'utf8'));
    }
  }
  return latin1(out);
}
const hrefOf = (name) => FOLDER + [...bytesOf(name)].map((b) =>
  (/[A-Za-z0-9._~-]/.test(String.fromCharCode(b)) ? String.fromCharCode(b)
    : `%${b.toString(16).toUpperCase().padStart(2, '0')}`)).join('');

class DavModel {
  // `profile`: a name of PROFILES. `step`: a function returning a promise,
  // awaited wherever another request may come in between (a scheduler's).
  // `deleteRefusal`: the status of every DELETE and MOVE, as a students'
  // login that may add but not delete is answered (null: none refused).
  constructor(profile, { clock = new Clock(), step = () => Promise.resolve(),
                         deleteRefusal = null } = {}) {
    this.name = profile;
    this.profile = PROFILES[profile];
    this.clock = clock;
    this.step = step;
    // Names are the bytes of the path segment, as latin1 strings.
    this.files = new Map();
    this.locks = new Map();
    this.granted = new Set();
    this.faults = [];
    this.faulted = new Set();
    this.log = [];
    this.history = [];
    this.tags = 0;
    this.tokens = 0;
    this.deleteRefusal = deleteRefusal;
  }

  // A file as a test sees it: bytes by the name's bytes (latin1).
  put(name, text) {
    this.files.set(name, { data: bytesOf(text), mtime: this.clock.now() - 5000, tag: ++this.tags });
  }
  text(name) {
    const file = this.files.get(name);
    return file ? latin1(file.data) : null;
  }
  restart() {
    for (const name of this.locks.keys()) this.faulted.add(name);
    this.locks.clear();
  }

  // The fetch of one device: requests are logged with `device`, and
  // `opOf()` names what the device was doing, for the change history.
  fetchFor(device, opOf = () => null) {
    return (url, init = {}) => this.fetch(device, opOf(), url, init);
  }

  async fetch(device, op, url, init) {
    const { signal } = init;
    await abortable(this.step(), signal);
    const req = { device, op, method: init.method || 'GET', headers: headerMap(init.headers),
                  name: segmentName(new URL(url).pathname.slice(FOLDER.length)),
                  body: init.body ? new Uint8Array(Buffer.from(init.body)) : null };
    const entry = { device, method: req.method, name: req.name,
                    headers: Object.fromEntries(req.headers), status: 0 };
    this.log.push(entry);
    const fault = this.takeFault(req);
    if (fault === 'dropped' || typeof fault === 'number') {
      // A dropped write is said to be done, never done: a server that lost
      // it. Other requests cannot be dropped so: they are refused.
      const write = req.method === 'PUT' || req.method === 'DELETE';
      entry.status = fault === 'dropped' ? (write ? 204 : 503) : fault;
      return answer({ status: entry.status });
    }
    // The connection broke before the server took the request in.
    if (fault === 'unsent') throw new TypeError('the connection closed before the request went');
    let result = await this.handle(req);
    if (fault === 'resent') {
      // The browser sent it again by itself on a new connection: the page
      // sees only the second answer.
      this.log.push({ ...entry, status: result.status });
      result = await this.handle(req);
    }
    entry.status = result.status;
    if (fault === 'lost') throw new TypeError('the connection closed without an answer');
    await abortable(this.step(), signal);
    if (fault === 'stall') return stalled(result, signal);
    return answer(result);
  }

  // A fault is {kind, method}: it hits the next request of that method to a
  // class file ('*': the next request of any kind, to any name). kind: a
  // status answered without doing anything, 'lost' (done, then the
  // connection closes), 'stall' (done, then the body never comes),
  // 'resent' (done, its answer lost, and sent again by the browser),
  // 'dropped' (answered as done, never done) or 'unsent' (never done, and
  // no answer).
  takeFault(req) {
    const at = this.faults.findIndex((f) => (f.method === '*' ||
      (f.method === req.method && !req.name.startsWith('.'))));
    if (at < 0) return null;
    const [fault] = this.faults.splice(at, 1);
    this.faulted.add(req.name);
    return fault.kind;
  }

  async handle(req) {
    if (this.lockExpired(req.name)) this.dropLock(req.name);
    switch (req.method) {
      case 'OPTIONS':
        return { status: 200, headers: { DAV: this.profile.dav, Server: this.profile.server || 'model',
                                         Allow: 'OPTIONS, GET, PUT, DELETE, PROPFIND, LOCK, UNLOCK, MOVE' } };
      case 'PROPFIND':
        if (req.body && latin1(req.body).includes('lockdiscovery')) return this.lockdiscovery(req.name);
        return this.propfind(req.name);
      case 'GET': return this.get(req.name);
      case 'DELETE': case 'MOVE':
        return this.deleteRefusal ? { status: this.deleteRefusal } : this.change(req);
      case 'PUT': return this.change(req);
      case 'LOCK': return this.lock(req);
      case 'UNLOCK': return this.unlock(req);
      default: return { status: 405 };
    }
  }

  lockExpired(name) {
    const lock = this.locks.get(name);
    return lock && lock.expires <= this.clock.now();
  }
  dropLock(name) {
    this.locks.delete(name);
  }

  etagOf(file) {
    const kind = this.profile.etags;
    if (kind === 'none') return null;
    const weak = kind === 'apache' && this.clock.now() - file.mtime < 1000;
    return `${weak ? 'W/' : ''}"${file.tag.toString(16)}-${file.data.length}"`;
  }

  get(name) {
    const file = this.files.get(name);
    if (!file) return { status: 404 };
    const etag = this.etagOf(file);
    if (this.profile.getEtag === false) return { status: 200, body: file.data };
    return { status: 200, body: file.data,
             headers: { ...(etag ? { ETag: etag } : {}),
                        'Last-Modified': new Date(file.mtime).toUTCString() } };
  }

  // The folder with its files, or (depth 0) one file.
  propfind(only) {
    const entry = (href, props) => `<D:response><D:href>${href}</D:href><D:propstat><D:prop>` +
      `${props}</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>`;
    if (only && !this.files.has(only)) return { status: 404 };
    const rows = only ? [] : [entry(FOLDER, '<D:resourcetype><D:collection/></D:resourcetype>')];
    for (const [name, file] of this.files) {
      if (only && name !== only) continue;
      const etag = this.etagOf(file);
      const shown = { quoted: etag, bare: etag && etag.replace(/"/g, ''), none: null }[this.profile.listEtag];
      rows.push(entry(hrefOf(name), '<D:resourcetype/>' +
        (shown ? `<D:getetag>${shown}</D:getetag>` : '') +
        `<D:getlastmodified>${new Date(file.mtime).toUTCString()}</D:getlastmodified>` +
        `<D:getcontentlength>${file.data.length}</D:getcontentlength>`));
    }
    return { status: 207, body: bytesOf(`<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">${
      rows.join('')}</D:multistatus>`) };
  }

  // Whether a write of `name` may go ahead by the locks: null when it may,
  // else the refusal's status; `holds` is set when it carries the lock.
  lockCheck(req) {
    const value = req.headers.get('if');
    const lock = this.locks.get(req.name);
    if (value !== undefined) {
      const tokens = ifTokens(value);
      if (this.profile.untaggedIf424 && req.method === 'DELETE' && tokens.some((t) => !t.tag)) {
        return 424;
      }
      const ours = tokens.some((t) => t.token === (lock && lock.token) && this.names(t.tag, req.name));
      if (!ours) return lock ? 423 : 412;
      req.holds = true;
      return null;
    }
    return lock ? 423 : null;
  }

  // The first PUT, DELETE or MOVE of a class file that carried neither a
  // lock token the server granted for it (in an If header naming the file)
  // nor a condition this server honours; null when every one did.
  unguardedWrite() {
    for (const e of this.log) {
      if (!['PUT', 'DELETE', 'MOVE'].includes(e.method) || e.name.startsWith('.')) continue;
      const tokens = ifTokens(e.headers.if || '');
      const locked = e.method !== 'MOVE' && tokens.length > 0 && tokens.every((t) =>
        t.tag && this.names(t.tag, e.name) && this.granted.has(`${e.name} ${t.token}`));
      const conditioned = this.profile.conditions &&
        (e.headers['if-none-match'] === '*' || Boolean(e.headers['if-match']));
      if (!locked && !conditioned) return e;
    }
    return null;
  }

  // Whether an If header's tag names the file `name` (an untagged list
  // names the request's own).
  names(tag, name) {
    if (!tag) return true;
    const path = tag.replace(/^https?:\/\/[^/]*/, '');
    if (this.profile.tagDecoded) return path === FOLDER + name;
    return new URL(tag, 'http://x/').pathname === path && segmentName(path.slice(FOLDER.length)) === name;
  }

  // Whether the conditions let a write go ahead: null, or 412.
  conditionCheck(req) {
    if (!this.profile.conditions) return null;
    const file = this.files.get(req.name);
    if (req.headers.get('if-none-match') === '*' && file) return 412;
    const match = req.headers.get('if-match');
    if (match !== undefined) {
      const etag = file && this.etagOf(file);
      if (!etag || etag.startsWith('W/') || etag !== match.trim()) return 412;
    }
    return null;
  }

  async change(req) {
    const refusal = this.lockCheck(req) || this.conditionCheck(req);
    if (refusal) return { status: refusal };
    // Apache checks If-None-Match, then writes: another write may come
    // between, and both writers are told they made the file.
    const unless = req.headers.get('if-none-match') === '*' && this.profile.conditions;
    if (unless && !this.profile.atomic) await this.step();
    const before = this.files.get(req.name);
    const raced = Boolean(unless && before);
    let status = 204;
    if (req.method === 'PUT') {
      status = before ? 204 : 201;
      this.files.set(req.name, { data: req.body || new Uint8Array(0), mtime: this.clock.now(),
                                 tag: ++this.tags });
    } else if (req.method === 'DELETE') {
      if (!before) return { status: 404 };
      this.files.delete(req.name);
      this.dropLock(req.name);
    } else {
      // MOVE: the file goes over its destination whatever is there.
      if (!before) return { status: 404 };
      const to = segmentName(new URL(req.headers.get('destination')).pathname.slice(FOLDER.length));
      this.history.push({ device: req.device, op: req.op, method: 'MOVE', name: to,
                          before: this.files.has(to) ? this.files.get(to).data : null,
                          after: before.data, holds: false });
      this.files.set(to, { ...before, mtime: this.clock.now(), tag: ++this.tags });
      this.files.delete(req.name);
      return { status: 201 };
    }
    this.history.push({ device: req.device, op: req.op, method: req.method, name: req.name,
                        before: before ? before.data : null,
                        after: this.files.has(req.name) ? this.files.get(req.name).data : null,
                        holds: Boolean(req.holds), raced });
    return { status };
  }

  lock(req) {
    if (!this.profile.locks) {
      if (this.profile.lockLeavesFile && !this.files.has(req.name)) {
        this.files.set(req.name, { data: new Uint8Array(0), mtime: this.clock.now(), tag: ++this.tags });
      }
      return { status: this.profile.lockStatus };
    }
    if (this.locks.has(req.name)) return { status: 423 };
    const token = `opaquelocktoken:model-${++this.tokens}`;
    const owner = /<D:owner>([^<]*)<\/D:owner>/.exec(req.body ? latin1(req.body) : '');
    this.locks.set(req.name, { token, owner: owner ? owner[1] : '', expires: this.clock.now() + LOCK_MS });
    this.granted.add(`${req.name} ${token}`);
    let status = 200;
    // Apache answers 200 for a lock-null resource, the others 201 for the
    // empty file they make.
    if (!this.files.has(req.name) && !this.profile.lockNull) {
      status = 201;
      this.files.set(req.name, { data: new Uint8Array(0), mtime: this.clock.now(), tag: ++this.tags });
      this.history.push({ device: req.device, op: req.op, method: 'LOCK', name: req.name,
                          before: null, after: new Uint8Array(0), holds: true });
    }
    return { status, headers: { 'Lock-Token': `<${token}>` },
             body: bytesOf('<?xml version="1.0"?><D:prop xmlns:D="DAV:"><D:lockdiscovery>' +
               `<D:activelock><D:locktoken><D:href>${token}</D:href></D:locktoken>` +
               '</D:activelock></D:lockdiscovery></D:prop>') };
  }

  // The lock of one name as a PROPFIND of its lockdiscovery shows it.
  lockdiscovery(name) {
    const lock = this.locks.get(name);
    const shown = this.profile.showsOwner ? `<D:owner>${lock && lock.owner}</D:owner>` : '';
    const active = lock ? `<D:activelock>${shown}<D:locktoken>` +
      `<D:href>${lock.token}</D:href></D:locktoken></D:activelock>` : '';
    return { status: 207, body: bytesOf('<?xml version="1.0"?><D:multistatus xmlns:D="DAV:"><D:response>' +
      `<D:href>${hrefOf(name)}</D:href><D:propstat><D:prop><D:lockdiscovery>${active}` +
      '</D:lockdiscovery></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>' +
      '</D:multistatus>') };
  }

  unlock(req) {
    const lock = this.locks.get(req.name);
    const given = (req.headers.get('lock-token') || '').replace(/^<|>$/g, '');
    if (!lock || lock.token !== given) return { status: 409 };
    this.dropLock(req.name);
    return { status: 204 };
  }
}

function abortable(promise, signal) {
  if (!signal) return promise;
  return new Promise((resolve, reject) => {
    const stop = () => reject(new DOMException('the request was aborted', 'AbortError'));
    if (signal.aborted) return stop();
    signal.addEventListener('abort', stop, { once: true });
    promise.then(resolve, reject);
  });
}

function answer({ status, headers = {}, body = null }) {
  const empty = status === 204 || status === 304;
  return new Response(empty ? null : body || new Uint8Array(0), { status, headers });
}

// Headers come, the body never does: only the request's abort ends it.
function stalled({ status, headers = {} }, signal) {
  const body = new ReadableStream({
    start(controller) {
      const stop = () => controller.error(new DOMException('the request was aborted', 'AbortError'));
      if (signal && signal.aborted) stop();
      else if (signal) signal.addEventListener('abort', stop, { once: true });
    },
  });
  // A 204 has no body to stall: the same answer as a 200.
  return new Response(body, { status: status === 204 ? 200 : status, headers });
}

// What a replayed run did, for KLOVIX_SIM_TRACE=1: its setup and commands,
// every request, and the files at its end.
function traceRun(world, commands) {
  console.log(world.setup, [...commands].map(String));
  for (const e of world.model.log) {
    console.log(e.device, e.method, JSON.stringify(e.name), e.status, JSON.stringify(e.headers));
  }
  console.log(Object.fromEntries([...world.model.files].map(([k, f]) => [k, latin1(f.data)])));
}

// Runs fast-check's `property` `runs` times, or the one run that
// KLOVIX_SIM_SEED and KLOVIX_SIM_PATH name. Failures are not shrunk: the run
// that failed is told as it is, with what replays it.
async function runSeeded(fc, property, runs) {
  const replay = process.env.KLOVIX_SIM_SEED;
  const options = replay ? { seed: Number(replay), path: process.env.KLOVIX_SIM_PATH, numRuns: 1 }
    : { numRuns: runs };
  try {
    await fc.assert(property, { ...options, endOnFailure: true });
  } catch (err) {
    const m = /seed: (-?\d+), path: "([^"]*)"/.exec(err.message);
    if (m) err.message = `KLOVIX_SIM_SEED=${m[1]} KLOVIX_SIM_PATH=${m[2]}\n${err.message}`;
    throw err;
  }
}

module.exports = { DavModel, Clock, withClock, PROFILES, ifTokens, segmentName, latin1, bytesOf,
                   parseXml, seeded, traceRun, runSeeded, FOLDER };
