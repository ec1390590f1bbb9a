// The class folder on a WebDAV server. No request that could overwrite or
// delete a file unconditionally is ever sent: every change is made under a
// lock the server granted, or, without locks, under a condition the server
// was seen to honour (learnt once per client on a hidden file of its own);
// where it offers neither, nothing is sent and the error says what it lacks.
// What the server says is data only: names are reduced to the last part of
// their path and checked against the store's name rules, answers are read up
// to a bound and within a deadline, and the listing is parsed without
// external entities.
import { toUnicode, fromUnicode } from './codepage.js';

// The browser's own objects, a window's or a worker's.
const root = globalThis;

  const LISTING_LIMIT = 4 * 1024 * 1024;
  const LISTING_ENTRIES = 20000;
  const FILE_LIMIT = 64 * 1024 * 1024;
  const SMALL_LIMIT = 65536;
  const TIMEOUT_MS = 8000;
  const LOCK_SECONDS = 30;
  // Apache answers a weak ETag within a second of a change, and If-Match with
  // a weak ETag always fails: without a lock, a write waits for the strong
  // one for at most this long.
  const STRONG_WAIT_MS = 2500;
  const STRONG_POLL_MS = 150;
  const PROBE_AGAIN_MS = 200;
  // Another device's lock is usually released within a request or two: a
  // few short waits before the refusal goes to the caller's backoff.
  const LOCK_TRIES = 6;
  const RETRY_BASE_MS = 500;
  const RETRY_CAP_MS = 30000;
  const END_MARK = 0x1a;
  const EMPTY = new Uint8Array(0);
  const OCTETS = 'application/octet-stream';
  const NO_LOCKS_TEXT = 'the class folder offers no locks and ignores conditional writes: ' +
    'turn on WebDAV locks (see the README)';
  const NO_STRONG_TEXT = 'the class folder offers no locks and no strong ETags: ' +
    'turn on WebDAV locks (see the README)';

  // What a request ended with. No answer (offline, a dropped connection, a
  // deadline): `offline`. A refusal has the status. `retryable`: trying
  // again later may succeed. `unsafe`: the server offers no safe form for
  // the change, nothing was sent, and the message says what to turn on.
  class DavError extends Error {
    constructor(message, { status = 0, statusText = '', offline = false, retryable,
                           unsafe = false } = {}) {
      super(message);
      this.status = status;
      this.statusText = statusText;
      this.offline = offline;
      this.unsafe = unsafe;
      this.retryable = retryable !== undefined ? retryable
        : offline || status === 412 || status === 423 || status >= 500;
    }
  }

  // The wait before try number `tries` (0 first) of a change that failed
  // with a retryable error: doubling, capped, with jitter so that devices
  // refused at once do not come back at once.
  function retryDelay(tries, random = Math.random) {
    return Math.min(RETRY_CAP_MS, RETRY_BASE_MS * 2 ** Math.min(tries, 16)) * (0.5 + random() / 2);
  }

  // The store's file names as they are on disk: 1-8 characters, a dot and up
  // to 3 more, upper case, none of the bytes the store refuses, every
  // character one of the code page's. Only such a name from a listing can
  // become a class file.
  function isStoreName(name) {
    if (typeof name !== 'string' || !name) return false;
    const bytes = fromUnicode(name);
    if (!bytes || bytes.length > 12) return false;
    if (bytes.some((b) => b < 0x20) || /["+,:;<=>[\]|/\\*?a-z]/.test(name)) return false;
    const dot = name.indexOf('.');
    const base = dot < 0 ? name : name.slice(0, dot);
    const ext = dot < 0 ? '' : name.slice(dot + 1);
    if (!base || base.length > 8 || ext.length > 3 || ext.includes('.')) return false;
    return !(dot >= 0 && !ext);
  }

  // The bytes of a path segment with its percent escapes decoded; null when
  // an escape is malformed.
  function segmentBytes(segment) {
    const out = [];
    const encoder = new TextEncoder();
    for (let i = 0; i < segment.length; i++) {
      if (segment[i] === '%') {
        const hex = segment.slice(i + 1, i + 3);
        if (!/^[0-9a-fA-F]{2}$/.test(hex)) return null;
        out.push(parseInt(hex, 16));
        i += 2;
      } else {
        const c = String.fromCodePoint(segment.codePointAt(i));
        if (c.length > 1) i++;
        out.push(...encoder.encode(c));
      }
    }
    return Uint8Array.from(out);
  }

  // A server's name for a file as the page's name: the UTF-8 of code-page
  // characters when it is that, otherwise the old desktop form, whose bytes
  // are the code page's own.
  function nameOfSegment(segment) {
    const bytes = segmentBytes(segment);
    if (!bytes) return null;
    let text = null;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      text = null;
    }
    return text !== null && fromUnicode(text) ? text : toUnicode(bytes);
  }

  // The raw last segment of an href's path; null when there is none.
  function lastSegment(href) {
    let pathPart;
    try {
      pathPart = new URL(String(href), 'http://x/').pathname;
    } catch {
      return null;
    }
    const parts = pathPart.split('/').filter((p) => p !== '');
    return parts.length ? parts[parts.length - 1] : null;
  }

  // The last part of an href's path as a page name; null when there is none.
  function lastPart(href) {
    const segment = lastSegment(href);
    return segment === null ? null : nameOfSegment(segment);
  }

  const isWeak = (etag) => typeof etag === 'string' && etag.startsWith('W/');
  const isStrong = (etag) => typeof etag === 'string' && etag !== '' && !isWeak(etag);

  // An ETag as the server should have sent it: a bare value is quoted.
  function normalEtag(value) {
    if (value === null || value === undefined) return null;
    const text = String(value).trim();
    if (!text) return null;
    const weak = text.startsWith('W/');
    const tag = weak ? text.slice(2) : text;
    const quoted = tag.startsWith('"') ? tag : `"${tag}"`;
    return weak ? `W/${quoted}` : quoted;
  }

  // What says whether a file changed: its ETag (weak or strong alike, since
  // Apache turns the same ETag strong a second after a change), else its
  // date and length.
  function versionOf(etag, lastModified, length) {
    if (etag) return etag.replace(/^W\//, '');
    if (!lastModified && (length === null || length === undefined)) return null;
    return `${lastModified || ''}|${length === null || length === undefined ? '' : length}`;
  }

  // Reads a response body, refusing more than `limit` bytes.
  async function boundedBody(response, limit) {
    const declared = Number(response.headers.get('Content-Length'));
    if (declared > limit) throw new DavError('the answer is too large', { status: response.status });
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        throw new DavError('the answer is too large', { status: response.status });
      }
      chunks.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // The first propstat of a response whose status is 200, or null.
  function okProps(response, DAV) {
    for (const propstat of Array.from(response.getElementsByTagNameNS(DAV, 'propstat'))) {
      const status = propstat.getElementsByTagNameNS(DAV, 'status')[0];
      if (!status || / 200 /.test(` ${status.textContent.trim()} `)) {
        return propstat.getElementsByTagNameNS(DAV, 'prop')[0] || null;
      }
    }
    return null;
  }

  // The files of a PROPFIND answer: [{name, segment, etag, length,
  // lastModified, version}]. Anything that is not a plain file of the folder
  // with a store name is left out.
  function parseListing(text, parse) {
    const doc = parse(text);
    if (!doc || doc.getElementsByTagName('parsererror').length) {
      throw new DavError('the class folder sent a listing that is not XML');
    }
    const DAV = 'DAV:';
    const files = [];
    const responses = doc.getElementsByTagNameNS(DAV, 'response');
    if (responses.length > LISTING_ENTRIES) throw new DavError('the listing is too long');
    for (const response of Array.from(responses)) {
      const href = response.getElementsByTagNameNS(DAV, 'href')[0];
      const segment = href ? lastSegment(href.textContent.trim()) : null;
      const name = segment === null ? null : nameOfSegment(segment);
      if (!isStoreName(name) || files.some((f) => f.name === name)) continue;
      const props = okProps(response, DAV);
      if (!props) continue;
      const prop = (tag) => {
        const element = props.getElementsByTagNameNS(DAV, tag)[0];
        return element ? element.textContent.trim() : null;
      };
      const type = props.getElementsByTagNameNS(DAV, 'resourcetype')[0];
      if (type && type.getElementsByTagNameNS(DAV, 'collection').length) continue;
      const etag = normalEtag(prop('getetag'));
      const lengthText = prop('getcontentlength');
      const length = lengthText === null || lengthText === '' ? null : Number(lengthText);
      const lastModified = prop('getlastmodified') || null;
      files.push({ name, segment, etag, length, lastModified,
                   version: versionOf(etag, lastModified, length) });
    }
    return files;
  }

  const equalBytes = (a, b, at = 0) => {
    if (at + b.length > a.length) return false;
    for (let i = 0; i < b.length; i++) if (a[at + i] !== b[i]) return false;
    return true;
  };
  const sameBytes = (a, b) => a.length === b.length && equalBytes(a, b);

  const joined = (a, b) => {
    const out = new Uint8Array(a.length + b.length);
    out.set(a, 0);
    out.set(b, a.length);
    return out;
  };

  // A report's data ends before its trailing end marks; records go there.
  function withoutEndMark(data) {
    let end = data.length;
    while (end > 0 && data[end - 1] === END_MARK) end--;
    return end === data.length ? data : data.slice(0, end);
  }

  // A lock names its owner, one for each client, so that a client can find
  // its own lock whose answer it never heard.
  const lockBody = (owner) => '<?xml version="1.0" encoding="utf-8"?>' +
    '<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope>' +
    `<D:locktype><D:write/></D:locktype><D:owner>${owner}</D:owner></D:lockinfo>`;
  const LOCKS_BODY = '<?xml version="1.0" encoding="utf-8"?>' +
    '<D:propfind xmlns:D="DAV:"><D:prop><D:lockdiscovery/></D:prop></D:propfind>';

  // A client's owner name: letters and digits only, so it needs no escape.
  function ownerName() {
    const bytes = new Uint8Array(8);
    if (root.crypto && root.crypto.getRandomValues) root.crypto.getRandomValues(bytes);
    else bytes.forEach((_, i) => { bytes[i] = Math.floor(Math.random() * 256); });
    return `KLOVIX-${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  }

  // The locks of a PROPFIND's lockdiscovery: [{owner (null when the server
  // shows none), token}].
  function activeLocks(text, parse) {
    const doc = parse(text);
    if (!doc || doc.getElementsByTagName('parsererror').length) return [];
    const DAV = 'DAV:';
    const locks = [];
    for (const active of Array.from(doc.getElementsByTagNameNS(DAV, 'activelock'))) {
      const who = active.getElementsByTagNameNS(DAV, 'owner')[0];
      const token = active.getElementsByTagNameNS(DAV, 'locktoken')[0];
      const href = token && token.getElementsByTagNameNS(DAV, 'href')[0];
      if (href) locks.push({ owner: who ? who.textContent.trim() : null, token: href.textContent.trim() });
    }
    return locks;
  }
  const PROPFIND_BODY = '<?xml version="1.0" encoding="utf-8"?>' +
    '<D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/><D:getetag/>' +
    '<D:getlastmodified/><D:getcontentlength/></D:prop></D:propfind>';

  // The lock token of a LOCK answer: its Lock-Token header, else the body's.
  function tokenOf(answer) {
    const header = answer.headers.get('Lock-Token');
    if (header) return header.trim().replace(/^<|>$/g, '') || null;
    const text = new TextDecoder().decode(answer.data);
    const m = /<[^>]*locktoken[^>]*>\s*<[^>]*href[^>]*>([^<]+)</i.exec(text);
    return m ? m[1].trim() : null;
  }

  // What the server offers, from the probe's findings.
  function finished(found) {
    const safe = found.locks || (found.conditions && found.etags === 'strong');
    let lacks = '';
    if (!safe) lacks = found.conditions ? NO_STRONG_TEXT : NO_LOCKS_TEXT;
    return { ...found, safe, lacks };
  }

  // Whether a DELETE's answer says this login may not delete at all (a
  // students' login), rather than that this file could not go now.
  const mayNotDelete = (status) => status === 401 || status === 403 || status === 405;

  // A client of the folder at `folderUrl` (ending in a slash). `options`:
  // fetch (the page's), parseXml (text -> Document), timeoutMs, kept
  // ({load, save} of what was learnt of the folder on earlier visits), and
  // for tests timers ({setTimeout, clearTimeout}), now and random.
  function client(folderUrl, options = {}) {
    const doFetch = options.fetch || ((...args) => root.fetch(...args));
    const parseXml = options.parseXml ||
      ((text) => new root.DOMParser().parseFromString(text, 'application/xml'));
    const timeoutMs = options.timeoutMs || TIMEOUT_MS;
    const timers = options.timers || { setTimeout: (f, ms) => root.setTimeout(f, ms),
                                       clearTimeout: (id) => root.clearTimeout(id) };
    const now = options.now || (() => Date.now());
    const random = options.random || Math.random;
    const owner = options.lockOwner || ownerName();
    const sleep = (ms) => new Promise((resolve) => timers.setTimeout(resolve, ms));
    // The names a listing gave, with the server's own segment for each, so
    // that a file of the old desktop form is written where it is.
    const segments = new Map();
    // Our locks whose UNLOCK got no answer: released before the next LOCK.
    const held = new Map();
    // The names whose LOCK got no answer: the server may hold a lock of
    // ours whose token never came.
    const unheard = new Set();
    let learning = null;
    let known = null;
    let listed = false;
    // What this device learnt of the folder, kept across visits through
    // `options.kept`: {heard, caps, probeId, probeStays, lockNull}. `heard`
    // is what the OPTIONS answer said when `caps` was learnt; `probeId`
    // names the device's one probe file, and `probeStays` says that this
    // login may not delete it, so no DELETE is sent for it again.
    const kept = options.kept || null;
    let record = null;

    const urlOf = (name) =>
      new URL(segments.get(name) || encodeURIComponent(name), folderUrl).href;
    // How the If header's tag names a file: most servers match the address
    // as sent (percent-encoded); nginx matches it decoded, its bytes as they
    // are. Learnt on the probe, whose name is not ASCII for that reason.
    let tagForm = 'encoded';
    // Whether ETags come from a listing of the file only (its GET has none).
    let etagsListed = false;
    const tagged = (name, token) => {
      const url = new URL(urlOf(name));
      const path = tagForm === 'decoded'
        ? String.fromCharCode(...segmentBytes(url.pathname)) : url.pathname;
      return { If: `<${url.origin}${path}> (<${token}>)` };
    };

    // One exchange, with a deadline for the whole answer, body included.
    async function request(method, url, { headers = {}, body = null, limit = SMALL_LIMIT,
                                          timeout = timeoutMs } = {}) {
      const abort = new AbortController();
      let timer = null;
      const deadline = new Promise((resolve, reject) => {
        timer = timers.setTimeout(() => {
          abort.abort();
          reject(new DavError('the class folder did not answer in time', { offline: true }));
        }, timeout);
      });
      const answer = exchange(method, url, { headers, body, signal: abort.signal }, limit);
      answer.catch(() => {});
      deadline.catch(() => {});
      try {
        return await Promise.race([answer, deadline]);
      } finally {
        timers.clearTimeout(timer);
      }
    }

    async function exchange(method, url, { headers, body, signal }, limit) {
      let response;
      try {
        // The browser's own login and the server's cookies, never one of
        // ours; a folder on another host allowed by klovix.json gets them
        // too when its CORS headers allow credentials.
        response = await doFetch(url, { method, headers, body, cache: 'no-store',
                                        credentials: 'include', signal, redirect: 'error' });
      } catch (err) {
        throw new DavError(`no answer from the class folder (${err.message})`, { offline: true });
      }
      let data;
      try {
        data = await boundedBody(response, limit);
      } catch (err) {
        if (err instanceof DavError) throw err;
        throw new DavError(`the answer broke off (${err.message})`, { offline: true });
      }
      return { status: response.status, statusText: response.statusText || '',
               headers: response.headers, data };
    }

    const refused = (answer, extra = {}) => new DavError(
      `${answer.status} ${answer.statusText || ''}`.trim(),
      { status: answer.status, statusText: answer.statusText, ...extra });
    const written = (status) => status >= 200 && status <= 299;

    async function list(timeout = timeoutMs) {
      const answer = await request('PROPFIND', folderUrl, {
        headers: { Depth: '1', 'Content-Type': 'application/xml; charset=utf-8' },
        body: PROPFIND_BODY, timeout, limit: LISTING_LIMIT });
      if (answer.status !== 207) throw refused(answer);
      const files = parseListing(new TextDecoder().decode(answer.data), parseXml);
      listed = true;
      for (const f of files) {
        if (f.segment !== encodeURIComponent(f.name)) segments.set(f.name, f.segment);
        else segments.delete(f.name);
      }
      return files;
    }

    // {data, etag, version}, or null when there is no such file.
    async function get(name) {
      const answer = await request('GET', urlOf(name), { limit: FILE_LIMIT });
      if (answer.status === 404) return null;
      if (answer.status !== 200) throw refused(answer);
      const etag = normalEtag(answer.headers.get('ETag'));
      noteEtag(etag);
      return { data: answer.data, etag,
               version: versionOf(etag, answer.headers.get('Last-Modified'), answer.data.length) };
    }

    // An answer that shows the learnt ETag strength wrong corrects it.
    function noteEtag(etag) {
      if (!known || (etag === null && etagsListed)) return;
      const seen = etag === null ? 'none' : isStrong(etag) ? 'strong' : null;
      if (!seen || seen === known.etags) return;
      known = finished({ ...known, etags: seen });
      if (record && record.caps) keep({ caps: known });
    }

    // Reads `name` until its ETag is strong, for a write under If-Match.
    async function getStrong(name) {
      const until = now() + STRONG_WAIT_MS;
      for (;;) {
        const file = etagsListed ? await getListed(name) : await get(name);
        if (!file || !isWeak(file.etag) || now() > until) return file;
        await sleep(STRONG_POLL_MS);
      }
    }

    // The ETag a server gives `name` in a listing of it alone (PROPFIND,
    // depth 0); null when there is none.
    async function listedEtag(name) {
      const answer = await request('PROPFIND', urlOf(name), {
        headers: { Depth: '0', 'Content-Type': 'application/xml; charset=utf-8' },
        body: PROPFIND_BODY });
      if (answer.status === 404) return null;
      if (answer.status !== 207) throw refused(answer);
      const doc = parseXml(new TextDecoder().decode(answer.data));
      const response = doc && doc.getElementsByTagNameNS('DAV:', 'response')[0];
      const props = response && okProps(response, 'DAV:');
      const etag = props && props.getElementsByTagNameNS('DAV:', 'getetag')[0];
      return etag ? normalEtag(etag.textContent) : null;
    }

    // `name` with the ETag of its listing, for a server whose GET gives none
    // (lighttpd). The ETag is read first: bytes that changed after it make
    // a write under If-Match with it fail, so it never stands for newer ones.
    async function getListed(name) {
      const etag = await listedEtag(name);
      const file = await get(name);
      if (!file) return null;
      return { ...file, etag, version: versionOf(etag, null, file.data.length) };
    }

    const put = (name, data, headers) => request('PUT', urlOf(name), {
      headers: { ...headers, 'Content-Type': OCTETS }, body: data });

    // An exclusive write lock of `name`: {token, created} (created: the LOCK
    // answered 201, so the name was free). A refusal that says the server
    // has no locks after all makes the next change learn the server again.
    async function lock(name) {
      if (held.has(name)) await unlock(name, held.get(name));
      let released = false;
      for (let tries = 0; ; tries++) {
        const answer = await lockRequest(name);
        if (answer.status === 200 || answer.status === 201) {
          const token = tokenOf(answer);
          if (token) return { token, created: answer.status === 201, wrote: false };
          forget();
          throw new DavError('the class folder granted a lock without its token', { retryable: true });
        }
        if (answer.status === 423 && tries < LOCK_TRIES) {
          await sleep(Math.min(1000, 50 * 2 ** tries) * (0.5 + random() / 2));
          continue;
        }
        // A lock of this client's whose answer was lost (the page went
        // offline while it was asked for) would hold the name until it times
        // out, which some servers let take many minutes. Nothing was written
        // under it, as its token never came: it is released, once.
        if (answer.status === 423 && !released) {
          released = true;
          const orphans = await orphansOf(name);
          for (const token of orphans) await unlock(name, token);
          if (orphans.length) continue;
        }
        if (![405, 500, 501].includes(answer.status)) throw refused(answer);
        forget();
        throw refused(answer, { retryable: true });
      }
    }

    async function lockRequest(name) {
      try {
        const answer = await request('LOCK', urlOf(name), {
          headers: { Timeout: `Second-${LOCK_SECONDS}`, Depth: '0',
                     'Content-Type': 'application/xml; charset=utf-8' },
          body: lockBody(owner) });
        if (answer.status === 200 || answer.status === 201) unheard.delete(name);
        return answer;
      } catch (err) {
        unheard.add(name);
        throw err;
      }
    }

    // The tokens of the locks of `name` that are this client's own, whose
    // answer it never heard; none when the server cannot say. A server that
    // shows no owners names them only by token: there, after a LOCK of ours
    // went unheard, its locks are released where the server honours the
    // writes' conditions, so that a lock released that was another
    // device's after all costs that device a try, never a record (its write
    // carries the ETag it read, and a write under our lock changes it).
    async function orphansOf(name) {
      let locks = [];
      try {
        const answer = await request('PROPFIND', urlOf(name), {
          headers: { Depth: '0', 'Content-Type': 'application/xml; charset=utf-8' }, body: LOCKS_BODY });
        if (answer.status === 207) locks = activeLocks(new TextDecoder().decode(answer.data), parseXml);
      } catch {
        return [];
      }
      const ours = locks.filter((l) => l.owner === owner).map((l) => l.token);
      if (ours.length || !unheard.has(name)) return ours;
      unheard.delete(name);
      const unnamed = locks.length && locks.every((l) => l.owner === null);
      return unnamed && known && known.conditions && known.etags === 'strong' ? locks.map((l) => l.token) : [];
    }

    // True when the server answered; a lock whose UNLOCK got no answer is
    // kept to be released before the next LOCK of the name.
    async function unlock(name, token) {
      try {
        await request('UNLOCK', urlOf(name), { headers: { 'Lock-Token': `<${token}>` } });
        held.delete(name);
        return true;
      } catch {
        held.set(name, token);
        return false;
      }
    }

    // Runs `work(lock)` under a lock of `name`, then unlocks. An empty file
    // our own LOCK made is removed again when it was seen still empty and
    // nothing was written to it.
    async function underLock(name, work, onLocked = async () => {}) {
      const lk = await lock(name);
      try {
        await onLocked(lk);
        return await work(lk);
      } finally {
        if (lk.created && lk.empty && !lk.wrote) {
          await request('DELETE', urlOf(name), { headers: tagged(name, lk.token) }).catch(() => {});
        }
        await unlock(name, lk.token);
      }
    }

    // `name` as read under our lock `lk`; null when it is missing or is the
    // empty file our own LOCK made.
    async function readLocked(name, lk) {
      const file = await get(name);
      lk.empty = !file || !file.data.length;
      return file && !(lk.created && lk.empty) ? file : null;
    }

    function forget() {
      learning = null;
      known = null;
      tagForm = 'encoded';
      etagsListed = false;
      if (record && record.caps) keep({ caps: null });
    }

    // The kept record, read once; a store that fails counts as empty.
    async function recall() {
      if (record) return record;
      let loaded = null;
      try {
        loaded = kept ? await kept.load() : null;
      } catch {
        loaded = null;
      }
      record = record || { ...(loaded || {}) };
      return record;
    }

    // Changes the kept record now and saves it; a failed save only costs a
    // probe at a later visit.
    function keep(change) {
      const apply = () => {
        record = { ...record, ...change };
        if (!kept) return Promise.resolve();
        return Promise.resolve().then(() => kept.save(record)).catch(() => {});
      };
      return record ? apply() : recall().then(apply);
    }

    // {locks, lockNull, conditions, etags, etagsListed, tagForm, davClasses,
    // allow, safe, lacks},
    // learnt once and kept until a request shows it wrong.
    function capabilities() {
      if (known) return Promise.resolve(known);
      if (!learning) {
        const run = learn().then((found) => {
          if (learning === run && found.guessed && !found.safe) learning = null;
          else if (learning === run) known = found;
          return found;
        });
        learning = run;
        run.catch(() => {
          if (learning === run) learning = null;
        });
      }
      return learning;
    }

    // What the server offers: as learnt on an earlier visit while the
    // OPTIONS answer says what it said then, else from the probe. Only a
    // finding that leaves a safe form is kept for later visits: the school
    // may turn on what a server lacks without any header changing.
    async function learn() {
      // The names of the old desktop form are known from a listing only: a
      // change before any would make a second file of the same name.
      if (!listed) await list();
      const answer = await request('OPTIONS', folderUrl);
      if (!written(answer.status)) throw refused(answer);
      const items = (header) => (answer.headers.get(header) || '').split(',')
        .map((s) => s.trim()).filter(Boolean);
      const heard = { dav: items('DAV'), allow: items('Allow').map((m) => m.toUpperCase()),
                      server: (answer.headers.get('Server') || '').trim() };
      const before = await recall();
      if (before.caps && JSON.stringify(before.heard) === JSON.stringify(heard)) {
        tagForm = before.caps.tagForm;
        etagsListed = before.caps.etagsListed;
        return before.caps;
      }
      const found = await probeFolder(heard, before);
      await keep(found.safe ? { heard, caps: found } : { caps: null });
      return found;
    }

    // The probe, on this device's own hidden name for the folder (kept, so
    // that a login that may not delete is left one probe file, not one a
    // visit).
    async function probeFolder(heard, before) {
      tagForm = 'encoded';
      etagsListed = false;
      const found = { locks: false, lockNull: Boolean(before.lockNull), conditions: false, etags: 'none',
                      tagForm, davClasses: heard.dav, allow: heard.allow };
      const id = before.probeId || Math.floor(random() * 2 ** 48).toString(36);
      if (!before.probeId) await keep({ probeId: id });
      try {
        return await probeOn(`.klovix-probe-é${id}`, found);
      } catch (err) {
        // A server that takes no such name still serves the ASCII ones.
        if (!(err instanceof DavError) || err.retryable || !err.status) throw err;
        return probeOn(`.klovix-probe-${id}`, { ...found, locks: false, lockNull: false });
      }
    }

    async function probeOn(name, found) {
      tagForm = 'encoded';
      const lk = await probeLock(name, found);
      try {
        await probeWrites(name, found, lk);
      } finally {
        await removeProbe(name, lk);
      }
      return finished(found);
    }

    // Locks the probe name: whether locks work, and, when the name was
    // free, whether the lock left a lock-null resource (GET 404) or an
    // empty file. A probe file of an earlier visit that could not be
    // deleted says nothing of that: the earlier finding stands.
    async function probeLock(probe, found) {
      const classTwo = found.davClasses.includes('2');
      let answer = await lockRequest(probe);
      // Apache without its lock database says class 2 and answers 500: a
      // second 500 is taken for no locks, a guess that is learnt again at
      // the next change while it leaves no safe form.
      if (answer.status === 500 && classTwo) {
        await sleep(PROBE_AGAIN_MS);
        answer = await lockRequest(probe);
        found.guessed = answer.status === 500;
      }
      if (answer.status === 200 || answer.status === 201) {
        const token = tokenOf(answer);
        if (!token) return null;
        found.locks = true;
        const there = await request('GET', urlOf(probe));
        if (there.status !== 404 && there.status !== 200) throw refused(there);
        if (there.status === 404 || !there.data.length) {
          found.lockNull = there.status === 404;
          await keep({ lockNull: found.lockNull });
        }
        return { token };
      }
      if ([405, 500, 501].includes(answer.status) || (answer.status === 403 && !classTwo)) return null;
      // A lock on the probe's own name (a LOCK of an earlier try whose
      // answer was lost, on a server that keeps such a lock for long) would
      // stop the learning for as long: the next try draws another name.
      if (answer.status === 423) await keep({ probeId: null });
      throw refused(answer);
    }

    // The probe's first write. Under its lock: the If header's tag as sent,
    // else decoded. Without: a file already there under the device's own
    // hidden name is the probe's own, an empty one that a refused LOCK
    // made all the same (lighttpd without its lock database) or one an
    // earlier visit could not delete.
    async function firstProbeWrite(probe, data, lk) {
      if (lk) {
        const answer = await put(probe, data, tagged(probe, lk.token));
        if (answer.status !== 412 && answer.status !== 423) return answer;
        tagForm = 'decoded';
        return put(probe, data, tagged(probe, lk.token));
      }
      const answer = await put(probe, data, { 'If-None-Match': '*' });
      if (answer.status !== 412) return answer;
      const there = await get(probe);
      return there ? put(probe, data, {}) : answer;
    }

    // Writes the probe, then tries the two conditions on it: both must be
    // refused with 412 for conditions to count as honoured.
    async function probeWrites(probe, found, lk) {
      const text = (t) => new TextEncoder().encode(t);
      const first = await firstProbeWrite(probe, text('probe'), lk);
      if (!written(first.status)) throw refused(first);
      found.tagForm = tagForm;
      const guard = lk ? tagged(probe, lk.token) : {};
      const again = await put(probe, text('taken'), { ...guard, 'If-None-Match': '*' });
      const wrong = await put(probe, text('wrong'), { ...guard, 'If-Match': '"klovix-wrong"' });
      for (const tried of [again, wrong]) {
        if (tried.status !== 412 && !written(tried.status)) throw refused(tried);
      }
      found.conditions = again.status === 412 && wrong.status === 412;
      let file = await get(probe);
      const listedTag = file && !file.etag ? await listedEtag(probe) : null;
      etagsListed = Boolean(listedTag);
      if (file && !found.locks && (isWeak(file.etag) || etagsListed)) file = await getStrong(probe);
      const etag = file && (file.etag || listedTag);
      found.etagsListed = etagsListed;
      found.etags = !etag ? 'none' : isWeak(etag) ? 'weak' : 'strong';
    }

    // The probe is this device's own hidden file: when its lock was lost
    // (a restart of the server), it is deleted without one. A login that
    // may not delete keeps it, and is not asked to again: lighttpd answers
    // with 401, on which a browser may ask the student for another login.
    async function removeProbe(probe, lk) {
      const remove = (headers) => request('DELETE', urlOf(probe), { headers })
        .then((answer) => answer.status, () => 0);
      if (!record.probeStays) {
        let status = await remove(lk ? tagged(probe, lk.token) : {});
        if (lk && (status === 412 || status === 423)) status = await remove({});
        if (mayNotDelete(status)) await keep({ probeStays: true });
      }
      if (lk) await unlock(probe, lk.token);
    }

    const unsafe = (caps) => new DavError(caps.lacks, { unsafe: true, retryable: false });
    // If-Match on a strong ETag, where the server honours it.
    const matchOf = (caps, file) =>
      (caps.conditions && file && isStrong(file.etag) ? { 'If-Match': file.etag } : {});
    // Without a lock, a file must have a strong ETag to be changed.
    const needStrong = (file) => {
      if (!isStrong(file.etag)) {
        throw new DavError('the class folder has no strong ETag for the file yet', { retryable: true });
      }
      return { 'If-Match': file.etag };
    };

    // Fails, to be tried again, when `name` does not hold `data` at `at`
    // (exactly `data` when `whole`) after a write.
    async function check(name, data, at = 0, whole = false) {
      const file = await get(name);
      const holds = file && equalBytes(file.data, data, at) &&
        (!whole || file.data.length === at + data.length);
      if (!holds) throw new DavError('the class folder did not keep the write', { retryable: true });
    }

    // A write's answer: nothing more to do when it wrote; a refusal throws.
    function wrote(answer) {
      if (!written(answer.status)) throw refused(answer);
    }

    // Creates a new file; false when the name is taken.
    async function putNew(name, data) {
      const caps = await capabilities();
      if (caps.locks) return underLock(name, (lk) => createLocked(name, data, lk));
      if (!caps.conditions) throw unsafe(caps);
      const answer = await put(name, data, { 'If-None-Match': '*' });
      if (answer.status === 412) return false;
      wrote(answer);
      // Two creates at the same moment may both pass the condition on
      // servers that do not check it atomically: the later one is kept.
      const file = await get(name);
      return Boolean(file && sameBytes(file.data, data));
    }

    // An empty file counts as free: nobody's data is in it, and it is what
    // an abandoned LOCK of a free name leaves on most servers.
    async function createLocked(name, data, lk) {
      const there = await readLocked(name, lk);
      if (there && there.data.length) return false;
      lk.wrote = true;
      wrote(await put(name, data, tagged(name, lk.token)));
      await check(name, data, 0, true);
      return true;
    }

    // Adds `op.tail` (whole records) to the end of `op.name` exactly once.
    // `op.attempt` ({length, version} of the file before an append whose
    // answer never came) is saved through `remember(op)` before each PUT, so
    // that a lost answer is recognised by position after a reload too. The
    // file's trailing end marks (0x1A) are dropped before the records.
    // Returns 'created', 'appended' or 'landed' (an earlier try's write).
    async function append(op, remember) {
      const caps = await capabilities();
      if (caps.locks) {
        // A lock of an earlier try whose unlock never arrived would keep
        // this device waiting for its own lock to time out.
        if (op.lockToken) {
          await unlock(op.name, op.lockToken);
          op.lockToken = null;
        }
        return underLock(op.name, async (lk) => {
          const file = await readLocked(op.name, lk);
          const guard = { ...tagged(op.name, lk.token), ...matchOf(caps, file) };
          return appendTo(op, remember, file, guard, lk);
        }, async (lk) => {
          op.lockToken = lk.token;
          await remember(op);
        });
      }
      if (!caps.safe) throw unsafe(caps);
      const file = await getStrong(op.name);
      return appendTo(op, remember, file, file ? needStrong(file) : { 'If-None-Match': '*' }, null);
    }

    // The append itself on what the server holds (`file`, or null).
    async function appendTo(op, remember, file, guard, lk) {
      const base = withoutEndMark(file ? file.data : EMPTY);
      if (op.attempt && landed(op.attempt, file, op.tail)) return 'landed';
      op.attempt = { length: base.length, version: file ? file.version : null };
      await remember(op);
      if (lk) lk.wrote = true;
      let answer;
      try {
        answer = await put(op.name, joined(base, op.tail), guard);
      } catch (err) {
        if (lk && await settledUnderLock(op, remember, base)) return file ? 'appended' : 'created';
        throw err;
      }
      if (lk && !written(answer.status)) {
        lk.wrote = false;
        if (await settledUnderLock(op, remember, base)) return file ? 'appended' : 'created';
      }
      // Without a lock the mark stays even on a refusal: a browser may send
      // a PUT whose answer was lost once more by itself, and the second
      // answer (412, the file having changed) says nothing of the first.
      wrote(answer);
      await check(op.name, op.tail, base.length);
      return file ? 'appended' : 'created';
    }

    // After a PUT under our lock that gave no answer or a refusal: while the
    // lock is ours nobody else can have written, so the file says for sure
    // whether the records landed. Many devices' records can be the same
    // bytes, so a later look, after the lock, could take another device's
    // record for this one's. True when they landed; when the file is as it
    // was, the mark goes and the append is tried afresh later.
    async function settledUnderLock(op, remember, base) {
      let now;
      try {
        now = await get(op.name);
      } catch (err) {
        return false;
      }
      const data = now ? now.data : EMPTY;
      if (data.length === base.length + op.tail.length && equalBytes(data, op.tail, base.length) &&
          equalBytes(data, base, 0)) return true;
      if (data.length === base.length && equalBytes(data, base, 0)) {
        op.attempt = null;
        await remember(op);
      }
      return false;
    }

    // An earlier try's records landed when the file holds exactly them at
    // the length it had before, and has changed since.
    function landed(attempt, file, tail) {
      if (!file || file.data.length < attempt.length + tail.length) return false;
      if (attempt.version !== null && attempt.version !== undefined &&
          file.version === attempt.version) return false;
      return equalBytes(file.data, tail, attempt.length);
    }

    // Whether `file` still holds what this device read (`expected`; when
    // it is not given, whatever the file holds).
    const stillAsRead = (file, expected) =>
      expected === undefined || expected === null || sameBytes(file.data, expected);

    // Deletes `name` if it still holds `expected` (what this device read);
    // false when it changed meanwhile, and nothing is deleted.
    async function remove(name, expected) {
      const caps = await capabilities();
      if (caps.locks) {
        return underLock(name, async (lk) => {
          const file = await readLocked(name, lk);
          if (!file) return true;
          if (!stillAsRead(file, expected)) return false;
          return removeWith(name, { ...tagged(name, lk.token), ...matchOf(caps, file) });
        });
      }
      if (!caps.safe) throw unsafe(caps);
      const file = await getStrong(name);
      if (!file) return true;
      if (!stillAsRead(file, expected)) return false;
      return removeWith(name, needStrong(file));
    }

    async function removeWith(name, headers) {
      const answer = await request('DELETE', urlOf(name), { headers });
      if (answer.status === 404) return true;
      wrote(answer);
      return true;
    }

    // Replaces the whole of `name` with `data` if it still holds `expected`
    // (what this device read; a file deleted meanwhile is not made again);
    // false when it changed, and nothing is written.
    async function replace(name, data, expected) {
      const caps = await capabilities();
      const given = expected !== undefined && expected !== null;
      if (caps.locks) {
        return underLock(name, async (lk) => {
          const file = await readLocked(name, lk);
          if (given && !(file && stillAsRead(file, expected))) return false;
          lk.wrote = true;
          wrote(await put(name, data, { ...tagged(name, lk.token), ...matchOf(caps, file) }));
          await check(name, data, 0, true);
          return true;
        });
      }
      if (!caps.safe) throw unsafe(caps);
      const file = await getStrong(name);
      if (given && !(file && stillAsRead(file, expected))) return false;
      wrote(await put(name, data, file ? needStrong(file) : { 'If-None-Match': '*' }));
      await check(name, data, 0, true);
      return true;
    }

    return { folderUrl, urlOf, capabilities, list, get, putNew, append, remove, replace };
  }

export { client, parseListing, isStoreName, lastPart, DavError, isWeak, normalEtag, retryDelay, toUnicode,
         fromUnicode };
